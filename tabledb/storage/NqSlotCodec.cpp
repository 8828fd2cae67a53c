/*
 * Encodes field values into fixed-size record slots and decodes slots back to integers and display
 * text. Dates are day numbers with 0001-01-01 as day 1, converted through days since 1970 with a
 * civil-calendar algorithm. Times are milliseconds since midnight. Date-times are doubles of
 * milliseconds, split into a day number and a time of day. Strings go through the ANSI code page,
 * and integers and doubles are stored little-endian.
 */
#include "NqSlotCodec.h"

#include "NqAnsiCodePage.h"
#include "NqError.h"

#include <cstdio>
#include <cstring>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day falls last in a year. For 1970-01-01, y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // Floor division for negative years: y = -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // The shift by 719468 makes the count start at 0000-03-01. mp counts months from March, so mp
    // 10 and 11 are January and February, which then move y to the next year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Day 1 is 719162 days before 1970-01-01, so DayNumber(1970, 1, 1) is 0 + 719162 + 1 = 719163.
constexpr std::int64_t kDayOneFrom1970 = -719162; // 0001-01-01
constexpr std::int64_t kMsPerDay = 86400000;

std::string DateText(std::int64_t dayNumber) {
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(dayNumber - 1 + kDayOneFrom1970, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return buf;
}

std::string TimeText(std::int64_t ms) {
    char buf[32];
    // Hours are not wrapped at 24: 90000000 ms prints as 25:00:00.000.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return buf;
}

double GetDouble(const std::uint8_t* p) {
    const std::uint64_t bits = GetLE64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::int32_t DayNumber(int year, int month, int day) {
    return static_cast<std::int32_t>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDayOneFrom1970 + 1);
}

void DateOfDayNumber(std::int32_t dayNumber, int& year, int& month, int& day) {
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(std::int64_t{dayNumber} - 1 + kDayOneFrom1970, y, m, d);
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

TBytes StringSlot(std::string_view utf8, std::int32_t fieldSize) {
    std::string ansi = TNqAnsiCodePage::FromUtf8(utf8);
    // The cut is made on code-page bytes after conversion. The slot is one byte longer than
    // fieldSize, so its last byte stays NUL even for a full-length text.
    if (ansi.size() > static_cast<std::size_t>(fieldSize))
        ansi.resize(static_cast<std::size_t>(fieldSize));
    TBytes slot(static_cast<std::size_t>(fieldSize) + 1, 0);
    std::memcpy(slot.data(), ansi.data(), ansi.size());
    return slot;
}

TBytes IntegerSlot(TFieldType type, std::int64_t value) {
    // The slot width comes from FieldSlotSize with size 0, and the switch picks the store by that
    // width. A value wider than the slot keeps only its low bytes: 70000 in a 2-byte slot stores
    // 4464.
    TBytes slot(static_cast<std::size_t>(FieldSlotSize(type, 0)), 0);
    switch (slot.size()) {
    case 2:
        PutLE16(slot.data(), static_cast<std::uint16_t>(value));
        break;
    case 4:
        PutLE32(slot.data(), static_cast<std::uint32_t>(value));
        break;
    case 8:
        // An eight-byte slot is taken as an integer only for ftLargeint.
        if (type != ftLargeint)
            throw ENqDBError("Field type " + std::string(FieldTypeName(type)) + " holds no integer");
        PutLE64(slot.data(), static_cast<std::uint64_t>(value));
        break;
    default:
        throw ENqDBError("Field type " + std::string(FieldTypeName(type)) + " holds no integer");
    }
    return slot;
}

TBytes FloatSlot(TFieldType type, double value) {
    if (type != ftFloat && type != ftCurrency && type != ftDateTime)
        throw ENqDBError("Field type " + std::string(FieldTypeName(type)) + " holds no floating-point value");
    TBytes slot(8);
    std::uint64_t bits;
    // The double's bit pattern is stored unchanged, in little-endian byte order.
    std::memcpy(&bits, &value, sizeof bits);
    PutLE64(slot.data(), bits);
    return slot;
}

std::int64_t SlotInteger(const TNqFieldDef& def, const std::uint8_t* slot) {
    switch (def.FieldType) {
    // ftBoolean is read signed like ftSmallint, so any nonzero bytes count as true. Bytes FF FF
    // give -1 for ftSmallint but 65535 for the unsigned ftWord.
    case ftSmallint:
    case ftBoolean:
        return static_cast<std::int16_t>(GetLE16(slot));
    case ftWord:
        return GetLE16(slot);
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        return GetLEInt32(slot);
    case ftLargeint:
        return static_cast<std::int64_t>(GetLE64(slot));
    default:
        return 0;
    }
}

std::string SlotText(const TNqFieldDef& def, const std::uint8_t* slot) {
    switch (def.FieldType) {
    case ftString:
    case ftFixedChar:
        // strnlen bounded by SlotSize stops at the slot's end even when the slot holds no NUL.
        return TNqAnsiCodePage::ToUtf8(std::string(
            reinterpret_cast<const char*>(slot),
            strnlen(reinterpret_cast<const char*>(slot), static_cast<std::size_t>(def.SlotSize))));
    case ftBoolean:
        return SlotInteger(def, slot) != 0 ? "True" : "False";
    case ftDate:
        return DateText(SlotInteger(def, slot));
    case ftTime:
        return TimeText(SlotInteger(def, slot));
    case ftFloat:
    case ftCurrency: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", GetDouble(slot));
        return buf;
    }
    case ftDateTime: {
        const double value = GetDouble(slot);
        // The negated test also sends NaN to '?', along with negative values and those of 1e17 ms
        // or more.
        if (!(value >= 0 && value < 1e17))
            return "?";
        const auto ms = static_cast<std::int64_t>(value);
        // The quotient is used directly as the day number: 86400000 ms gives day 1, printed as
        // 0001-01-01 00:00:00.000.
        return DateText(ms / kMsPerDay) + " " + TimeText(ms % kMsPerDay);
    }
    default:
        // Blob slots hold a descriptor rather than a value, so they give no text.
        if (IsBlobFieldType(def.FieldType))
            return {};
        return std::to_string(SlotInteger(def, slot));
    }
}
