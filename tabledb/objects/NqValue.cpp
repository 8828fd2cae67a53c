/*
 * Converts between the typed values callers pass in (integer, float, boolean or UTF-8 text) and
 * the byte encoding of a field's slot in a row, and back again. The field's TFieldType picks the
 * conversion. Text is parsed by strict local readers for numbers, dates and times, and each bad
 * input throws ENqDBError. Range checks keep a value inside what the slot can hold.
 * FieldValueBytes dispatches on the variant alternative to one of the SlotFrom functions.
 * NewRowSlot supplies the bytes a field starts with in a fresh row.
 */
#include "NqValue.h"

#include "AsciiText.h"
#include "NqAnsiCodePage.h"
#include "NqError.h"
#include "NqSlotCodec.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// 24 * 60 * 60 * 1000. Date-and-time slots hold day number times this plus milliseconds into the
// day.
constexpr std::int64_t kMsPerDay = 86400000;

// Marked noreturn so that switch cases ending in a call to it need no break or return after it.
[[noreturn]] void NotA(std::string_view text, const char* what) {
    throw ENqDBError("'" + std::string(text) + "' is not a valid " + what);
}

std::string_view Trimmed(std::string_view text) {
    return ascii::Trim(text, ascii::IsControlOrSpace);
}

// std::from_chars accepts neither leading spaces nor trailing text, so the text is trimmed first.
// A partial parse such as "1.5x" fails because end stops short. Infinity and NaN are rejected even
// when they parse.
double TextToFloat(std::string_view text) {
    const std::string_view t = Trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        NotA(text, "floating point value");
    return value;
}

bool IsTextBlob(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob;
}

// Reads n digits at pos.
bool Digits(std::string_view t, std::size_t& pos, std::size_t n, int& value) {
    // Requires exactly n characters, each a digit, with no sign. pos moves only on success, but
    // value may be partly written when it fails.
    if (pos + n > t.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = t[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += n;
    return true;
}

bool Expect(std::string_view t, std::size_t& pos, char c) {
    if (pos >= t.size() || t[pos] != c)
        return false;
    ++pos;
    return true;
}

// YYYY-MM-DD at pos: the day number.
bool ReadDate(std::string_view t, std::size_t& pos, std::int64_t& day) {
    // A date is accepted only in the exact form YYYY-MM-DD, with zero-padded month and day.
    int y, m, d;
    if (!Digits(t, pos, 4, y) || !Expect(t, pos, '-') || !Digits(t, pos, 2, m) || !Expect(t, pos, '-') ||
        !Digits(t, pos, 2, d))
        return false;
    // February is listed with 29 days, and the leap test below rejects the 29th in other years.
    // For example, 2024-02-29 passes, 2023-02-29 and 1900-02-29 fail, and 2000-02-29 passes.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap))
        return false;
    day = DayNumber(y, m, d);
    return true;
}

// HH:MM[:SS[.mmm]] at pos: milliseconds since midnight.
bool ReadTime(std::string_view t, std::size_t& pos, std::int64_t& ms) {
    // Seconds are optional, and milliseconds are only read after seconds and must be exactly three
    // digits. For example, "13:05" gives 47100000.
    int h, mi, s = 0, milli = 0;
    if (!Digits(t, pos, 2, h) || !Expect(t, pos, ':') || !Digits(t, pos, 2, mi))
        return false;
    if (pos < t.size() && t[pos] == ':') {
        ++pos;
        if (!Digits(t, pos, 2, s))
            return false;
        if (pos < t.size() && t[pos] == '.') {
            ++pos;
            if (!Digits(t, pos, 3, milli))
                return false;
        }
    }
    if (h > 23 || mi > 59 || s > 59)
        return false;
    // The 60LL keeps the sum in 64 bits. For example, 13:05:07.250 gives ((13*60+5)*60+7)*1000+250
    // = 47107250.
    ms = ((h * 60LL + mi) * 60 + s) * 1000 + milli;
    return true;
}

void CheckRange(const TNqFieldDef& def, std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low || value > high)
        throw ENqDBError(std::to_string(value) + " is not a valid value for field '" + def.Name +
                         "'. The allowed range is " + std::to_string(low) + " to " + std::to_string(high));
}

} // namespace

// std::from_chars rejects a leading '+', so one is removed here. "+" alone leaves an empty view
// and fails. A value outside int64 yields result_out_of_range and fails too.
std::int64_t TextToInteger(std::string_view text) {
    std::string_view t = Trimmed(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        NotA(text, "integer value");
    return value;
}

// Range checks follow the slot width. For example, 70000 into a ftSmallint throws "70000 is not a
// valid value ... -32768 to 32767". Date and time fields take any int32, so a day number or
// millisecond count outside a day is not rejected here. ftLargeint takes every int64.
TBytes SlotFromInteger(const TNqFieldDef& def, std::int64_t value) {
    switch (def.FieldType) {
    case ftSmallint:
        CheckRange(def, value, -32768, 32767);
        break;
    case ftWord:
        CheckRange(def, value, 0, 65535);
        break;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        CheckRange(def, value, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max());
        break;
    case ftBoolean:
        // Any nonzero integer is stored as 1.
        return IntegerSlot(ftBoolean, value != 0 ? 1 : 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
        return FloatSlot(def.FieldType, static_cast<double>(value));
    case ftLargeint:
        break;
    default:
        // A string field receives the decimal text, cut to the field size by StringSlot.
        if (IsStringFieldType(def.FieldType))
            return StringSlot(std::to_string(value), def.FieldSize);
        throw ENqDBError("Cannot access field '" + def.Name + "' as type Integer");
    }
    return IntegerSlot(def.FieldType, value);
}

TBytes SlotFromFloat(const TNqFieldDef& def, double value) {
    switch (def.FieldType) {
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
        return FloatSlot(def.FieldType, value);
    default:
        if (IsStringFieldType(def.FieldType)) {
            char buf[40];
            // 15 significant digits, so 0.1 is stored as "0.1" and not as its full binary
            // expansion.
            std::snprintf(buf, sizeof buf, "%.15g", value);
            return StringSlot(buf, def.FieldSize);
        }
        // 9.2e18 lies just below the int64 limit of about 9.22e18, so the llround result is always
        // representable. llround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes
        // -3.
        if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
            throw ENqDBError("Cannot access field '" + def.Name + "' as type Float");
        return SlotFromInteger(def, std::llround(value));
    }
}

TBytes SlotFromBoolean(const TNqFieldDef& def, bool value) {
    if (IsStringFieldType(def.FieldType))
        return StringSlot(value ? "True" : "False", def.FieldSize);
    if (def.FieldType != ftBoolean)
        throw ENqDBError("Cannot access field '" + def.Name + "' as type Boolean");
    return IntegerSlot(ftBoolean, value ? 1 : 0);
}

TBytes SlotFromText(const TNqFieldDef& def, std::string_view text) {
    // Non-string types parse the trimmed text. String fields below keep the text as given, spaces
    // included.
    const std::string_view t = Trimmed(text);
    std::size_t pos = 0;
    switch (def.FieldType) {
    case ftString:
    case ftFixedChar:
        return StringSlot(text, def.FieldSize);
    case ftBoolean:
        // The comparison ignores case, so "true", "TRUE" and " False " are all accepted. Any other
        // word fails.
        if (SameTextIgnoringCase(t, "True"))
            return IntegerSlot(ftBoolean, 1);
        if (SameTextIgnoringCase(t, "False"))
            return IntegerSlot(ftBoolean, 0);
        NotA(text, "boolean value");
    case ftFloat:
    case ftCurrency:
        return FloatSlot(def.FieldType, TextToFloat(text));
    case ftDate: {
        std::int64_t day = 0;
        // The whole trimmed text must be consumed, so "2024-01-02x" fails even though its date
        // part parses.
        if (!ReadDate(t, pos, day) || pos != t.size())
            NotA(text, "date");
        return IntegerSlot(ftDate, day);
    }
    case ftTime: {
        std::int64_t ms = 0;
        if (!ReadTime(t, pos, ms) || pos != t.size())
            NotA(text, "time");
        return IntegerSlot(ftTime, ms);
    }
    case ftDateTime: {
        std::int64_t day = 0, ms = 0;
        // A date alone is accepted with time 0. Otherwise exactly one space and a time must
        // follow. For example, "2024-01-02 03:04" gives day*86400000 + 11040000, stored as a
        // double.
        if (!ReadDate(t, pos, day) || (pos < t.size() && (!Expect(t, pos, ' ') || !ReadTime(t, pos, ms))) ||
            pos != t.size())
            NotA(text, "date and time");
        return FloatSlot(ftDateTime, static_cast<double>(day * kMsPerDay + ms));
    }
    default:
        // A blob's content is never set through a slot. Every remaining type is read as an integer
        // and range-checked by SlotFromInteger.
        if (IsBlobFieldType(def.FieldType))
            throw ENqDBError("Field '" + def.Name + "' is a blob field");
        return SlotFromInteger(def, TextToInteger(text));
    }
}

TBytes BlobFromText(const TNqFieldDef& def, std::string_view text) {
    // Memo kinds are converted to the process code page. Other blobs keep the UTF-8 bytes
    // unchanged.
    const std::string bytes = IsTextBlob(def.FieldType) ? TNqAnsiCodePage::FromUtf8(text) : std::string(text);
    return TBytes(bytes.begin(), bytes.end());
}

std::string TextOfBlob(const TNqFieldDef& def, const TBytes& content) {
    const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
    return IsTextBlob(def.FieldType) ? TNqAnsiCodePage::ToUtf8(bytes) : std::string(bytes);
}

double SlotFloat(const TNqFieldDef& def, const std::uint8_t* slot) {
    switch (def.FieldType) {
    case ftFloat:
    case ftCurrency:
    case ftDateTime: {
        // The slot holds the double's IEEE bits little-endian. memcpy reinterprets them without
        // breaking aliasing rules.
        const std::uint64_t bits = GetLE64(slot);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return static_cast<double>(SlotInteger(def, slot));
    }
}

TNqValue SlotValue(const TNqFieldDef& def, const std::uint8_t* slot) {
    switch (def.FieldType) {
    case ftString:
    case ftFixedChar:
        return SlotText(def, slot);
    case ftBoolean:
        // The boolean alternative is produced here, so any nonzero stored integer reads back as
        // true.
        return SlotInteger(def, slot) != 0;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
        return SlotFloat(def, slot);
    default:
        // Dates, times and every integer kind come back as int64. A date is its day number and a
        // time is milliseconds.
        return SlotInteger(def, slot);
    }
}

TBytes FieldValueBytes(const TNqFieldDef& def, const TNqValue& value) {
    // A blob field accepts only text. Integer, float or boolean values throw even when they could
    // be formatted.
    if (IsBlobFieldType(def.FieldType)) {
        if (const auto* text = std::get_if<std::string>(&value))
            return BlobFromText(def, *text);
        throw ENqDBError("Field '" + def.Name + "' is a blob field");
    }
    return std::visit(
        [&def](const auto& v) -> TBytes {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return SlotFromText(def, v);
            else if constexpr (std::is_same_v<T, bool>)
                return SlotFromBoolean(def, v);
            else if constexpr (std::is_same_v<T, double>)
                return SlotFromFloat(def, v);
            else
                return SlotFromInteger(def, v);
        },
        value);
}

TBytes NewRowSlot(const TNqFieldDef& def) {
    if (IsBlobFieldType(def.FieldType))
        return {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into local, which is filled in place rather than read from a shared
    // static buffer.
    localtime_r(&now, &local);
    switch (def.FieldType) {
    case ftDate:
        return IntegerSlot(ftDate, DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    case ftTime:
        // Only whole seconds are taken, so the milliseconds part of a new time is always 0.
        return IntegerSlot(ftTime, ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000);
    case ftDateTime:
        // The day number of 1899-12-30 at midnight, independent of the clock.
        return FloatSlot(ftDateTime, static_cast<double>(DayNumber(1899, 12, 30) * kMsPerDay));
    default:
        // Every other type starts as SlotSize zero bytes.
        return TBytes(static_cast<std::size_t>(def.SlotSize), 0);
    }
}
