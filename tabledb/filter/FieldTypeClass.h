#pragma once

#include "NqFieldType.h"

// The classes of field types that the filter's type rules speak of.
namespace filter_detail {

[[nodiscard]] constexpr bool IsIntegerClass(TFieldType Type) {
    return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc;
}

// Values held as 64-bit integers while evaluating: the integer kinds and ftLargeint.
[[nodiscard]] constexpr bool IsWholeNumber(TFieldType Type) {
    return IsIntegerClass(Type) || Type == ftLargeint;
}

[[nodiscard]] constexpr bool IsFloatClass(TFieldType Type) {
    return Type == ftFloat || Type == ftCurrency;
}

[[nodiscard]] constexpr bool IsNumericClass(TFieldType Type) {
    return IsWholeNumber(Type) || IsFloatClass(Type);
}

[[nodiscard]] constexpr bool IsDateTimeClass(TFieldType Type) {
    return Type == ftDate || Type == ftTime || Type == ftDateTime;
}

[[nodiscard]] constexpr bool IsStringClass(TFieldType Type) {
    return IsStringFieldType(Type) || IsBlobFieldType(Type);
}

// The string kinds whose values take part in comparisons; any other string kind on either side makes
// =, < and > false.
[[nodiscard]] constexpr bool IsComparedAsString(TFieldType Type) {
    return Type == ftString || Type == ftFixedChar || Type == ftBlob || Type == ftMemo || Type == ftGraphic ||
           Type == ftFmtMemo;
}

// Rank of a numeric type in arithmetic: the operand of higher rank gives the result type.
[[nodiscard]] constexpr int NumericRank(TFieldType Type) {
    switch (Type) {
    case ftSmallint:
        return 1;
    case ftWord:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 3;
    case ftLargeint:
        return 4;
    case ftFloat:
        return 5;
    case ftCurrency:
        return 6;
    default:
        return 0;
    }
}

} // namespace filter_detail
