#pragma once

#include "TBufferFileTexts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class THexEditorCore;
class THexEditorCoreEx;

// Shows a message to the user (a warning box in the program, a line on stderr in vellcrest-cli).
using TShowMessage = std::function<void(const std::string& Text)>;

// Loads a raw binary, Intel HEX or S-record file (by its name, see BufferFileName.h) into the first
// BufferSize bytes of the editor's data. The file never changes the buffer's size: bytes beyond BufferSize
// are dropped with the warning Texts.sIgnoreLengthRange (a binary file's before its bytes are stored, an
// Intel HEX file's once after all its lines were read), and bytes the file doesn't cover keep their values.
// Only the first BufferSize bytes of a binary file are read. An Intel HEX or S-record file is read and
// checked whole before anything is stored, so a malformed record, a wrong checksum or count or a file without
// records leaves the buffer as it was; one without an end record loads with the warning Texts.sNoEndRecord.
// Afterwards the editor is repainted, unmodified (no change marks, no undo history) and the caret is at
// offset 0; with History keep, the history stays (the caller recorded the load as a step of it). Raises
// EBufferFileError for a file that cannot be opened or read, a malformed record or one with a wrong
// checksum, and a file without records.
enum class TLoadHistory { Clear, Keep };
void LoadBufferFile(THexEditorCore& Editor, const std::string& FileName, uint32_t BufferSize,
                    const TBufferFileTexts& Texts, const TShowMessage& ShowWarning,
                    TLoadHistory History = TLoadHistory::Clear);

// Saves the buffer: raw binary through the editor's WriteToFile (all its bytes, with its backup rule),
// Intel HEX and S-records as the first BufferSize bytes (an S-record file's header holds the file's
// name). The editor is unmodified afterwards, its history kept. Raises EBufferFileError (record files) or the
// editor's file errors (binary) when the file cannot be created or written.
void SaveBufferFile(THexEditorCoreEx& Editor, const std::string& FileName, uint32_t BufferSize);

// The size of the buffer a file makes when no size is given: a binary file's length, the end of the
// highest data record of an Intel HEX or S-record file (which is read and checked whole for it). Raises
// EBufferFileError as LoadBufferFile, and for a size beyond 2 GiB - 1.
[[nodiscard]] uint32_t BufferFileExtent(const std::string& FileName, const TBufferFileTexts& Texts);

// The bytes of a buffer of Size bytes that starts filled with FillByte after InName was loaded into it,
// with the warnings and errors of LoadBufferFile.
[[nodiscard]] std::vector<uint8_t> LoadBufferImage(const std::string& InName, uint32_t Size, uint8_t FillByte,
                                                   const TBufferFileTexts& Texts,
                                                   const TShowMessage& ShowWarning);

// Loads InName into a buffer of Size bytes that starts filled with FillByte and saves it as OutName,
// with the warnings and errors of LoadBufferFile and SaveBufferFile.
void ConvertBufferFile(const std::string& InName, const std::string& OutName, uint32_t Size, uint8_t FillByte,
                       const TBufferFileTexts& Texts, const TShowMessage& ShowWarning);
