#pragma once

#include <stdexcept>

// A filter text that cannot be parsed or checked. The text is the message shown to the user.
class EFilterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
