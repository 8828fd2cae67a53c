#pragma once

#include <stdexcept>
#include <string>

// A failure of the database engine: a damaged or foreign file, a missing table, a refused lock, an
// unknown algorithm. The text is the message shown to the user.
class ENqDBError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A block cipher used before it was keyed.
class ENqCipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation ended on purpose without a message, as when the user cancels the login prompt. A
// program shows nothing for it.
class ENqAbort : public std::runtime_error {
public:
    ENqAbort() : std::runtime_error("Operation aborted") {}
};
