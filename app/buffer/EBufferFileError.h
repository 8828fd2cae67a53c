#pragma once

#include <stdexcept>
#include <string>

// A buffer file that could not be opened, created, read or written, or an Intel HEX file with a record
// that cannot be read. The text names the file (and the line) and is shown to the user as it stands.
class EBufferFileError : public std::runtime_error {
public:
    explicit EBufferFileError(const std::string& Message) : std::runtime_error(Message) {}
};
