#pragma once

#include <string>

class TCliHost;
struct TMainTexts;

// Appends the operation log line of a chip command that ran to its end (the program's log file, see
// TOperationLogFile): the command, the chip, the file, the outcome by Exit, the time the command took
// and the CRC-32 of the bytes read, written or compared. A log that cannot be written is a warning on
// stderr (and in --json's warnings); the command's outcome stays what it was.
void LogCliOperation(const std::string& Command, const std::string& File, TCliHost& Host, int Exit,
                     const TMainTexts& Texts);
