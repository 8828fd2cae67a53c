/*
 * Reads number constants and orders 64-bit integers against doubles exactly. ConvertNumber first
 * tries the whole token as a base-10 int32. Anything else goes to the float path, where the
 * locale's separator is rewritten to '.' before std::from_chars parses it.
 */
#include "FilterNumber.h"

#include "EFilterError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace filter_detail {

TNumberConstant ConvertNumber(std::string_view Text, std::string_view DecimalSeparator) {
    TNumberConstant Result;
    std::int32_t Whole = 0;
    const char* End = Text.data() + Text.size();
    const auto [IntEnd, IntError] = std::from_chars(Text.data(), End, Whole, 10);
    // An int32 overflow or any non-digit falls through to the float path, so "2147483648" becomes
    // ftFloat.
    if (IntError == std::errc() && IntEnd == End) {
        Result.Type = ftInteger;
        Result.Integer = Whole;
        return Result;
    }
    auto Invalid = [&Text] {
        return EFilterError("'" + std::string(Text) + "' is not a valid floating point value");
    };
    // With another decimal separator a point is no part of a number.
    if (DecimalSeparator != "." && Text.find('.') != std::string_view::npos)
        throw Invalid();
    std::string Plain;
    Plain.reserve(Text.size());
    for (std::size_t Pos = 0; Pos < Text.size();) {
        if (!DecimalSeparator.empty() && Text.substr(Pos, DecimalSeparator.size()) == DecimalSeparator) {
            Plain.push_back('.');
            Pos += DecimalSeparator.size();
        } else {
            Plain.push_back(Text[Pos++]);
        }
    }
    double Value = 0.0;
    const char* PlainEnd = Plain.data() + Plain.size();
    const auto [FloatEnd, FloatError] =
        std::from_chars(Plain.data(), PlainEnd, Value, std::chars_format::general);
    // Rejects a partial parse, an out-of-range value such as "1e400", and the "inf" and "nan" that
    // the general format accepts.
    if (FloatError != std::errc() || FloatEnd != PlainEnd || !std::isfinite(Value))
        throw Invalid();
    Result.Type = ftFloat;
    Result.Float = Value;
    return Result;
}

std::partial_ordering CompareMixed(std::int64_t Left, double Right) {
    if (std::isnan(Right))
        return std::partial_ordering::unordered;
    // 2^63 is exactly representable; every double at or beyond it lies outside the int64 range.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (Right >= kTwo63)
        return std::partial_ordering::less;
    if (Right < -kTwo63)
        return std::partial_ordering::greater;
    // Converting Left to double would lose precision above 2^53, so the whole parts are compared
    // as integers and then the fraction's sign decides. For example, 3 against 3.5 is less, and -3
    // against -3.5 is greater.
    const double Whole = std::trunc(Right);
    const auto WholeInt = static_cast<std::int64_t>(Whole);
    if (Left != WholeInt)
        return Left < WholeInt ? std::partial_ordering::less : std::partial_ordering::greater;
    const double Fraction = Right - Whole;
    if (Fraction > 0)
        return std::partial_ordering::less;
    if (Fraction < 0)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

} // namespace filter_detail
