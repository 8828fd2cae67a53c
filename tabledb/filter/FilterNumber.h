#pragma once

#include "NqFieldType.h"

#include <compare>
#include <cstdint>
#include <string_view>

namespace filter_detail {

// A number constant of the filter: ftInteger when the text reads as a 32-bit decimal integer, else ftFloat.
struct TNumberConstant {
    TFieldType Type = ftInteger;
    std::int64_t Integer = 0;
    double Float = 0.0;
};

// Converts a number token; DecimalSeparator is the locale's. Throws EFilterError when the text is not a
// number.
[[nodiscard]] TNumberConstant ConvertNumber(std::string_view Text, std::string_view DecimalSeparator);

// Exact order of mathematical values, across 64-bit integers and doubles; unordered with a NaN.
[[nodiscard]] std::partial_ordering CompareMixed(std::int64_t Left, double Right);

} // namespace filter_detail
