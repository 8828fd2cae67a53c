/*
 * Converts between civil dates and the stored day numbers, and reads date and time constants from
 * filter text. ConvertDateConstant picks the kind from the trimmed text, tries the fixed formats
 * first (ScanDate for month/day/year, ScanTime for hours, minutes, seconds and AM/PM), then the
 * locale's strptime formats through ScanWithLocale, and throws EFilterError when both fail.
 * DayNumberOf and CivilDateOf invert each other. Two-digit years depend on the clock's current
 * year, so the same text can give different values in different years.
 */
#include "FilterDateTime.h"

#include "AsciiText.h"
#include "EFilterError.h"
#include "FilterText.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include <langinfo.h>

namespace filter_detail {
namespace {

// Days from 0001-01-01 (day 1) to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 719163;
// Two-digit years are placed in the hundred years that start this many years before the current one.
constexpr int kTwoDigitYearWindow = 50;

bool IsDigit(char Char) {
    return Char >= '0' && Char <= '9';
}

// Reads a run of at most MaxDigits digits at Pos.
std::optional<int> ReadNumber(std::string_view Text, std::size_t& Pos, std::size_t MaxDigits,
                              std::size_t& Digits) {
    // Pos ends past the digits read and Digits receives their count. The value cannot overflow
    // because callers allow at most 9 digits.
    const std::size_t Start = Pos;
    int Value = 0;
    while (Pos < Text.size() && IsDigit(Text[Pos])) {
        // A digit beyond MaxDigits rejects the whole run instead of stopping there, so "12345"
        // with MaxDigits 4 fails rather than reading 1234.
        if (Pos - Start == MaxDigits)
            return std::nullopt;
        Value = Value * 10 + (Text[Pos] - '0');
        ++Pos;
    }
    Digits = Pos - Start;
    if (Digits == 0)
        return std::nullopt;
    return Value;
}

int CurrentYear() {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    return Local.tm_year + 1900;
}

// Puts the two-digit year in the hundred years starting at WindowStart. If CurrentYear returned
// 2030, WindowStart is 1980 and the base is 1900: 79 gives 1979, which is below 1980 and becomes
// 2079, while 80 stays 1980.
std::int64_t WindowedYear(int Year) {
    const int WindowStart = CurrentYear() - kTwoDigitYearWindow;
    int Result = WindowStart / 100 * 100 + Year;
    if (Result < WindowStart)
        Result += 100;
    return Result;
}

// month/day/year, each at most 4 digits; the whole text.
std::optional<std::int64_t> ScanDate(std::string_view Text) {
    // Parts holds month, day and year, in that order.
    std::size_t Pos = 0;
    std::size_t Digits = 0;
    int Parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (Pos >= Text.size() || Text[Pos] != '/')
                return std::nullopt;
            ++Pos;
        }
        const auto Number = ReadNumber(Text, Pos, 4, Digits);
        if (!Number)
            return std::nullopt;
        Parts[i] = *Number;
    }
    if (Pos != Text.size())
        return std::nullopt;
    // Digits still counts the last number read, which is the year. "05" is windowed, but "0005" is
    // taken as year 5.
    const std::int64_t Year = Digits <= 2 ? WindowedYear(Parts[2]) : Parts[2];
    // Rejects a bad month or day, and any year outside 1..9999, so a year of 0 fails here.
    if (!IsValidCivilDate(Year, Parts[0], Parts[1]))
        return std::nullopt;
    return DayNumberOf({Year, Parts[0], Parts[1]});
}

bool StartsWithNoCase(std::string_view Text, std::size_t Pos, std::string_view Word) {
    return !Word.empty() && Text.size() - Pos >= Word.size() &&
           ascii::SameText(Text.substr(Pos, Word.size()), Word);
}

// Reads AM or PM (the locale's word or the letters) at Pos; 0 none, 1 AM, 2 PM.
int ScanAmPm(std::string_view Text, std::size_t& Pos, const TFilterLocale& Locale) {
    // The locale's words are tried before the plain letters, and the first match is consumed.
    for (const auto& [Word, Result] :
         {std::pair<std::string_view, int>{Locale.AmWord(), 1}, {Locale.PmWord(), 2}, {"AM", 1}, {"PM", 2}}) {
        if (StartsWithNoCase(Text, Pos, Word)) {
            Pos += Word.size();
            return Result;
        }
    }
    return 0;
}

void SkipBlanks(std::string_view Text, std::size_t& Pos) {
    while (Pos < Text.size() && static_cast<unsigned char>(Text[Pos]) <= 32)
        ++Pos;
}

// hours[:minutes[:seconds[<decimal separator>fraction]]] with AM or PM before or after; the whole text.
std::optional<std::int64_t> ScanTime(std::string_view Text, const TFilterLocale& Locale) {
    std::size_t Pos = 0;
    std::size_t Digits = 0;
    // A marker may come before the hour. When one is found here, the check below skips the
    // trailing one, so only one marker is accepted.
    int AmPm = ScanAmPm(Text, Pos, Locale);
    SkipBlanks(Text, Pos);
    const auto Hour = ReadNumber(Text, Pos, 2, Digits);
    if (!Hour)
        return std::nullopt;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    if (Pos < Text.size() && Text[Pos] == ':') {
        ++Pos;
        const auto Value = ReadNumber(Text, Pos, 2, Digits);
        if (!Value)
            return std::nullopt;
        Minute = *Value;
        if (Pos < Text.size() && Text[Pos] == ':') {
            ++Pos;
            const auto Seconds = ReadNumber(Text, Pos, 2, Digits);
            if (!Seconds)
                return std::nullopt;
            Second = *Seconds;
            const std::string& Separator = Locale.DecimalSeparator();
            // Only the locale's separator starts a fraction. Under a comma separator, "1:02:03.5"
            // is left with ".5" unread and fails.
            if (Text.substr(Pos, Separator.size()) == Separator) {
                Pos += Separator.size();
                const auto Fraction = ReadNumber(Text, Pos, 9, Digits);
                if (!Fraction)
                    return std::nullopt;
                Millisecond = *Fraction;
                // Scales the fraction to milliseconds by digit count: "5" gives 500, "12" gives
                // 120, and "1234" is truncated to 123.
                for (std::size_t i = Digits; i < 3; ++i)
                    Millisecond *= 10;
                for (std::size_t i = 3; i < Digits; ++i)
                    Millisecond /= 10;
            }
        }
    }
    if (AmPm == 0) {
        SkipBlanks(Text, Pos);
        AmPm = ScanAmPm(Text, Pos, Locale);
    }
    if (Pos != Text.size())
        return std::nullopt;
    int Hours = *Hour;
    if (AmPm != 0) {
        if (Hours < 1 || Hours > 12)
            return std::nullopt;
        // Maps 12 AM to 0, 12 PM to 12 and 1 PM to 13. An hour of 0 or 13 with a marker was
        // rejected above.
        Hours = Hours % 12 + (AmPm == 2 ? 12 : 0);
    }
    if (Hours > 23 || Minute > 59 || Second > 59)
        return std::nullopt;
    // For example, 1:02:03.5 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
    return ((std::int64_t{Hours} * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
}

// The locale's own conversion: strptime with the locale's formats, the whole text consumed.
std::optional<double> ScanWithLocale(std::string_view Text, TFieldType Type, const TFilterLocale& Locale) {
    const std::string Input(Text);
    std::string Formats[2];
    if (Type == ftDate) {
        Formats[0] = nl_langinfo_l(D_FMT, Locale.Handle());
    } else if (Type == ftTime) {
        Formats[0] = nl_langinfo_l(T_FMT, Locale.Handle());
        Formats[1] = nl_langinfo_l(T_FMT_AMPM, Locale.Handle());
    } else {
        Formats[0] = nl_langinfo_l(D_T_FMT, Locale.Handle());
        Formats[1] =
            std::string(nl_langinfo_l(D_FMT, Locale.Handle())) + " " + nl_langinfo_l(T_FMT, Locale.Handle());
    }
    // strptime has no locale parameter, so the thread's locale is switched for the loop. No path
    // returns inside the loop, so the restore below always runs.
    const locale_t Previous = uselocale(Locale.Handle());
    std::optional<double> Result;
    for (const std::string& Format : Formats) {
        if (Format.empty())
            continue;
        std::tm Parts{};
        // These defaults let a format without day or year still give a valid date. An unset month
        // is January, from the zeroed tm.
        Parts.tm_mday = 1;
        Parts.tm_year = 0;
        const char* Rest = strptime(Input.c_str(), Format.c_str(), &Parts);
        if (Rest == nullptr)
            continue;
        std::size_t Pos = static_cast<std::size_t>(Rest - Input.c_str());
        // Only trailing blanks may follow. Any other leftover rejects this format, and the next
        // one is tried.
        SkipBlanks(Input, Pos);
        if (Pos != Input.size())
            continue;
        const std::int64_t Year = std::int64_t{Parts.tm_year} + 1900;
        const std::int64_t Ms =
            ((std::int64_t{Parts.tm_hour} * 60 + Parts.tm_min) * 60 + std::min(Parts.tm_sec, 59)) * 1000;
        if (Type == ftTime) {
            Result = static_cast<double>(Ms);
            break;
        }
        if (!IsValidCivilDate(Year, Parts.tm_mon + 1, Parts.tm_mday))
            continue;
        const std::int64_t Day = DayNumberOf({Year, Parts.tm_mon + 1, Parts.tm_mday});
        Result = Type == ftDate ? static_cast<double>(Day) : static_cast<double>(Day * kMsPerDay + Ms);
        break;
    }
    uselocale(Previous);
    return Result;
}

std::optional<double> ScanOwnFormat(std::string_view Text, TFieldType Type, const TFilterLocale& Locale) {
    if (Type == ftDate) {
        const auto Day = ScanDate(Text);
        return Day ? std::optional<double>(static_cast<double>(*Day)) : std::nullopt;
    }
    if (Type == ftTime) {
        const auto Ms = ScanTime(Text, Locale);
        return Ms ? std::optional<double>(static_cast<double>(*Ms)) : std::nullopt;
    }
    // ConvertDateConstant chooses ftDateTime only when the text holds a space, so Space is found
    // here. The time part is trimmed, so several spaces between the parts still read.
    const std::size_t Space = Text.find(' ');
    const auto Day = ScanDate(Text.substr(0, Space));
    const std::string TimeText = TrimBlanks(Text.substr(Space + 1), true, true);
    const auto Ms = ScanTime(TimeText, Locale);
    if (!Day || !Ms)
        return std::nullopt;
    return static_cast<double>(*Day * kMsPerDay + *Ms);
}

} // namespace

// Months count from March, so a leap day falls at the end of the year. For 0001-01-01: Y is 0,
// DayOfEra is 306, and 306 - 719468 + 719163 gives 1. For 1970-01-01 the result is 719163.
// FloorDiv keeps negative years correct.
std::int64_t DayNumberOf(const TCivilDate& Date) {
    // Days from civil, counted from 1970-01-01, then moved to the day-1-is-0001-01-01 count.
    const std::int64_t Y = Date.Year - (Date.Month <= 2 ? 1 : 0);
    const std::int64_t Era = FloorDiv(Y, 400);
    const std::int64_t YearOfEra = Y - Era * 400;
    const std::int64_t MonthIndex = (Date.Month + 9) % 12;
    const std::int64_t DayOfYear = (153 * MonthIndex + 2) / 5 + Date.Day - 1;
    const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + DayOfEra - 719468 + kUnixEpochDay;
}

// Reverses DayNumberOf. Day 1 gives Z = 306, MonthIndex 10, month 1, day 1 and year 0 + 1 = 1,
// because January and February belong to the following year.
TCivilDate CivilDateOf(std::int64_t DayNumber) {
    const std::int64_t Z = DayNumber - kUnixEpochDay + 719468;
    const std::int64_t Era = FloorDiv(Z, 146097);
    const std::int64_t DayOfEra = Z - Era * 146097;
    const std::int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const std::int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const std::int64_t MonthIndex = (5 * DayOfYear + 2) / 153;
    const int Day = static_cast<int>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
    const int Month = static_cast<int>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
    return {YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0), Month, Day};
}

bool IsValidCivilDate(std::int64_t Year, int Month, int Day) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Day <= kDays[Month - 1] + (Month == 2 && Leap ? 1 : 0);
}

std::int64_t SafeTrunc(double Value) {
    if (std::isnan(Value))
        return 0;
    if (Value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (Value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(Value);
}

std::int64_t FloorDiv(std::int64_t Value, std::int64_t Divisor) {
    // Division truncates toward zero, so a nonzero remainder with opposite signs steps down:
    // FloorDiv(-1, 1000) is -1, not 0. Divisor must not be zero.
    const std::int64_t Quotient = Value / Divisor;
    return (Value % Divisor != 0 && ((Value < 0) != (Divisor < 0))) ? Quotient - 1 : Quotient;
}

// Computed from the remainder, so values near the ends of the range cannot overflow.
std::int64_t FloorMod(std::int64_t Value, std::int64_t Divisor) {
    const std::int64_t Remainder = Value % Divisor;
    // FloorMod(-1, 1000) is 999, matching FloorDiv's -1.
    return (Remainder != 0 && ((Remainder < 0) != (Divisor < 0))) ? Remainder + Divisor : Remainder;
}

TDateConstant ConvertDateConstant(std::string_view Text, const TFilterLocale& Locale) {
    const std::string Trimmed = TrimBlanks(Text, true, true);
    TDateConstant Result;
    Result.Type = Trimmed.find(' ') != std::string::npos   ? ftDateTime
                  : Trimmed.find(':') != std::string::npos ? ftTime
                                                           : ftDate;
    // The fixed formats win whenever they read the text. The locale formats are consulted only
    // after they fail.
    auto Value = ScanOwnFormat(Trimmed, Result.Type, Locale);
    if (!Value)
        Value = ScanWithLocale(Trimmed, Result.Type, Locale);
    if (!Value) {
        const char* What = Result.Type == ftDate ? "date" : Result.Type == ftTime ? "time" : "date and time";
        throw EFilterError("'" + std::string(Text) + "' is not a valid " + What);
    }
    Result.Value = *Value;
    return Result;
}

double CurrentDateTimeValue() {
    const auto Now = std::chrono::system_clock::now();
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    // Milliseconds come from the same time point as the seconds, so the value reflects a single
    // reading of the clock.
    const auto Millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000;
    const std::int64_t Day =
        DayNumberOf({std::int64_t{Local.tm_year} + 1900, Local.tm_mon + 1, Local.tm_mday});
    const std::int64_t Ms =
        ((std::int64_t{Local.tm_hour} * 60 + Local.tm_min) * 60 + Local.tm_sec) * 1000 + Millis;
    return static_cast<double>(Day * kMsPerDay + Ms);
}

} // namespace filter_detail
