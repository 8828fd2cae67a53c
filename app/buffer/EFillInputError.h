#pragma once

#include <stdexcept>
#include <string>

// A fill dialog field that does not hold hexadecimal digits; the text quotes it.
class EFillInputError : public std::runtime_error {
public:
    explicit EFillInputError(const std::string& Message) : std::runtime_error(Message) {}
};
