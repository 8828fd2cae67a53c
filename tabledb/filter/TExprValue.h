#pragma once

#include <cstdint>
#include <string>

// The current value of an expression node. Which member holds it follows the node's data type:
// integer kinds, ftLargeint, ftDate (day number) and ftTime (milliseconds since midnight) use Integer;
// ftFloat, ftCurrency and ftDateTime (day number * 86400000 + milliseconds) use Float; ftBoolean uses
// Boolean; the string kinds use Text (UTF-8).
struct TExprValue {
    std::int64_t Integer = 0;
    double Float = 0.0;
    bool Boolean = false;
    std::string Text;
};
