#pragma once

#include "FilterLocale.h"
#include "NqFieldType.h"

#include <cstdint>
#include <string_view>

// Dates and times as the table database stores them: a day number (day 1 is 0001-01-01), milliseconds
// since midnight, or a date and time as day number * 86400000 + milliseconds.
namespace filter_detail {

inline constexpr std::int64_t kMsPerDay = 86400000;

struct TCivilDate {
    std::int64_t Year = 1;
    int Month = 1;
    int Day = 1;
};

[[nodiscard]] std::int64_t DayNumberOf(const TCivilDate& Date);
[[nodiscard]] TCivilDate CivilDateOf(std::int64_t DayNumber);
[[nodiscard]] bool IsValidCivilDate(std::int64_t Year, int Month, int Day);

// A double converted to an integer without undefined behaviour: truncated, clamped to the int64 range,
// NaN as 0.
[[nodiscard]] std::int64_t SafeTrunc(double Value);
// The largest whole number not above Value / Divisor, for the splitting of stored date-and-time values.
[[nodiscard]] std::int64_t FloorDiv(std::int64_t Value, std::int64_t Divisor);
[[nodiscard]] std::int64_t FloorMod(std::int64_t Value, std::int64_t Divisor);

// A string constant read as a date (ftDate), a time (ftTime) or both (ftDateTime) with its stored value.
struct TDateConstant {
    TFieldType Type = ftDate;
    double Value = 0.0;
};

// Reads a string constant that is compared with or subtracted from a date/time value: a date when it
// holds neither a space nor a colon (month/day/year), a time when it holds a colon, a date and time when
// it holds a space. Falls back to the locale's own formats; throws EFilterError when neither reads it.
[[nodiscard]] TDateConstant ConvertDateConstant(std::string_view Text, const TFilterLocale& Locale);

// The current local date and time as an ftDateTime value.
[[nodiscard]] double CurrentDateTimeValue();

} // namespace filter_detail
