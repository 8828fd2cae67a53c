/*
 * Converts between hex text and bytes and parses number texts in several radix notations, all over
 * one upper-case digit table. Hex text is read by CollectHexPairs, which feeds each finished byte
 * to a callback so the 8-bit and 16-bit overloads share it. ParseNumberText picks a radix from a
 * prefix or suffix and hands the rest to ParseDigits, falling back to ParseDecimal; both throw
 * EHexEditor on bad or too-large input.
 */
#include "HexConversions.h"

#include "EHexEditor.h"

#include <limits>

namespace {

// Indexed by digit value; ParseDigits also searches it, which limits valid digits to its first
// radix entries.
constexpr char Digits[] = "0123456789ABCDEF";

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

template <typename Char, typename Out>
void CollectHexPairs(std::basic_string_view<Char> text, bool swapNibbles, Out&& out) {
    // -1 means no pending high digit; non-hex characters are skipped without resetting it, so "A
    // B" gives 0xAB.
    int high = -1;
    for (Char c : text) {
        const int value = HexValue(static_cast<char32_t>(c));
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
            continue;
        }
        // With swapNibbles the first digit becomes the low nibble: "12" gives 0x21.
        out(static_cast<uint8_t>(swapNibbles ? (value << 4) | high : (high << 4) | value));
        high = -1;
    }
}

void CheckRadix(int radix) {
    if (radix < 2 || radix > 16)
        throw EHexEditor(hexdetail::FormatMessage("Invalid radix %d, allowed: 2..16", radix));
}

bool StartsWith(std::string_view text, char a, char b = 0) {
    return !text.empty() && (text.front() == a || (b != 0 && text.front() == b));
}

bool EndsWith(std::string_view text, char a, char b = 0) {
    return !text.empty() && (text.back() == a || (b != 0 && text.back() == b));
}

int ParseDecimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int64_t value = 0;
    // At most ten digits, so the int64 sum cannot overflow before the range check.
    bool valid = !digits.empty() && digits.size() <= 10;
    for (char c : digits) {
        if (!valid || c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    // The range check comes after the sign, so -2147483648 passes while 2147483648 fails.
    if (!valid || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EHexEditor(hexdetail::FormatMessage("'%.*s' is not a valid integer value",
                                                  static_cast<int>(text.size()), text.data()));
    return static_cast<int>(value);
}

} // namespace

std::vector<uint8_t> HexTextToBytes(std::string_view text, bool swapNibbles) {
    std::vector<uint8_t> bytes;
    // Two digits per byte, so half the text length is the most bytes possible.
    bytes.reserve(text.size() / 2);
    CollectHexPairs(text, swapNibbles, [&](uint8_t b) { bytes.push_back(b); });
    return bytes;
}

std::u16string HexTextToBytes(std::u16string_view text, bool swapNibbles) {
    std::u16string bytes;
    bytes.reserve(text.size() / 2);
    CollectHexPairs(text, swapNibbles, [&](uint8_t b) { bytes.push_back(b); });
    return bytes;
}

std::string BytesToHexText(const uint8_t* data, int count, bool swapNibbles) {
    std::string text;
    if (data == nullptr || count <= 0)
        return text;
    text.resize(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const char high = Digits[data[i] >> 4];
        const char low = Digits[data[i] & 0x0F];
        text[2 * i] = swapNibbles ? low : high;
        text[2 * i + 1] = swapNibbles ? high : low;
    }
    return text;
}

int ParseNumberText(std::string_view text) {
    // The first matching form wins: "$1Fh" is read as the hex digits "1Fh" and fails on 'h'.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text.substr(2), 16);
    if (StartsWith(text, '$'))
        return ParseDigits(text.substr(1), 16);
    if (EndsWith(text, 'h', 'H'))
        return ParseDigits(text.substr(0, text.size() - 1), 16);
    // A suffix 'o' is tested before a prefix 'o', so "o17o" is read as the octal digits "o17" and
    // fails.
    if (EndsWith(text, 'o', 'O'))
        return ParseDigits(text.substr(0, text.size() - 1), 8);
    if (StartsWith(text, 'o', 'O'))
        return ParseDigits(text.substr(1), 8);
    if (EndsWith(text, '%'))
        return ParseDigits(text.substr(0, text.size() - 1), 2);
    if (StartsWith(text, '%'))
        return ParseDigits(text.substr(1), 2);
    return ParseDecimal(text);
}

int ParseDigits(std::string_view text, int radix) {
    CheckRadix(radix);
    uint64_t value = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a-z are upper-cased, so bytes of other scripts are compared unchanged.
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        int digit = -1;
        for (int d = 0; d < radix; ++d)
            if (Digits[d] == upper)
                digit = d;
        if (digit < 0) {
            // Quote the whole character, also when it takes several bytes.
            size_t end = i + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            const std::string shown =
                (c >= 'a' && c <= 'z') ? std::string(1, upper) : std::string(text.substr(i, end - i));
            throw EHexEditor(hexdetail::FormatMessage("Invalid character %s, cannot convert using radix %xh",
                                                      shown.c_str(), static_cast<unsigned>(radix)));
        }
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        // Checked after each digit in 64 bits, so the 32-bit value cannot wrap: "FFFFFFFF0" in
        // radix 16 fails on its ninth digit.
        if (value > std::numeric_limits<uint32_t>::max())
            throw EHexEditor(hexdetail::FormatMessage("Number %.*s is too large",
                                                      static_cast<int>(text.size()), text.data()));
    }
    // The uint32 bit pattern is returned as int: "FFFFFFFF" gives -1.
    return static_cast<int>(static_cast<uint32_t>(value));
}

std::string FormatDigits(uint32_t value, int radix, int minDigits) {
    CheckRadix(radix);
    std::string digits;
    while (value != 0) {
        // Digits come out lowest first and are inserted at the front; 255 in radix 16 gives "FF".
        digits.insert(digits.begin(), Digits[value % static_cast<unsigned>(radix)]);
        value /= static_cast<unsigned>(radix);
    }
    // Zero yields no digits from the loop, so only minDigits turns it into "0".
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    return digits;
}
