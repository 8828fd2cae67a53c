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
