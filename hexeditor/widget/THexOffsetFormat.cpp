#include "THexOffsetFormat.h"

#include "AsciiText.h"
#include "EHexEditor.h"
#include "HexConversions.h"

#include <algorithm>
#include <cctype>

using hexdetail::FormatMessage;

namespace {

constexpr const char* sMissingChar = "Missing char in offset format: %s";
constexpr const char* sInvalidRadix = "Invalid radix in offset format (%xh), allowed: 02h..10h";

// Reads the hex digits at `at`; their value, or -1 when there are none. Advances `at` past them.
int ReadHexNumber(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == start)
        return -1;
    // More digits than fit would only ever be invalid; keep the value bounded.
    const std::string_view digits = text.substr(start, std::min<size_t>(at - start, 7));
    return ParseDigits(digits, 16);
}

bool StartsWithNoCase(std::string_view text, size_t at, char letter, char mark) {
    return at + 1 < text.size() && std::toupper(static_cast<unsigned char>(text[at])) == letter &&
           text[at + 1] == mark;
}

} // namespace

void THexOffsetFormat::Parse(std::string_view text) {
    THexOffsetFormat parsed;
    parsed.Text_ = std::string(text);
    if (text.empty()) {
        *this = parsed;
        return;
    }
    size_t at = 0;

    // Units.
    if (StartsWithNoCase(text, at, 'R', '%')) {
        parsed.UnitKind_ = TUnitKind::BytesPerRow;
        at += 2;
    } else if (StartsWithNoCase(text, at, 'C', '%')) {
        parsed.UnitKind_ = TUnitKind::BytesPerColumn;
        at += 2;
    } else {
        size_t next = at;
        const int unit = ReadHexNumber(text, next);
        if (next < text.size() && text[next] == '%') {
            if (unit != -1) {
                if (unit != 1 && unit != 2 && unit != 4 && unit != 8)
                    throw EHexEditor(FormatMessage(hexdetail::sInvalidBytesPerUnit, unit));
                parsed.UnitKind_ = TUnitKind::Fixed;
                parsed.FixedUnit_ = unit;
            }
            at = next + 1;
        }
    }

    // Width.
    if (at + 1 < text.size() && text[at] == '-' && text[at + 1] == '!') {
        parsed.EqualWidth_ = true;
        at += 2;
    } else {
        size_t next = at;
        const int digits = ReadHexNumber(text, next);
        if (next < text.size() && text[next] == '!') {
            parsed.MinDigits_ = digits == -1 ? 1 : std::min(digits, 32);
            at = next + 1;
        }
    }

    // Radix.
    const int radix = ReadHexNumber(text, at);
    if (radix == -1)
        throw EHexEditor(FormatMessage(sMissingChar, "number radix"));
    if (at >= text.size() || text[at] != ':')
        throw EHexEditor(FormatMessage(sMissingChar, ":"));
    if (radix < 2 || radix > 16)
        throw EHexEditor(FormatMessage(sInvalidRadix, static_cast<unsigned>(radix)));
    parsed.Radix_ = radix;
    ++at;

    // Prefix | suffix.
    const size_t bar = text.find('|', at);
    if (bar == std::string_view::npos)
        throw EHexEditor(FormatMessage(sMissingChar, "|"));
    parsed.Prefix_ = std::string(text.substr(at, bar - at));
    parsed.Suffix_ = std::string(text.substr(bar + 1));
    *this = parsed;
}

int THexOffsetFormat::UnitBytes(int bytesPerRow, int bytesPerColumn, int rulerUnit) const {
    switch (UnitKind_) {
    case TUnitKind::BytesPerRow:
        return std::max(bytesPerRow, 1);
    case TUnitKind::BytesPerColumn:
        return std::max(bytesPerColumn, 1);
    case TUnitKind::Fixed:
        return FixedUnit_;
    case TUnitKind::RulerUnit:
        break;
    }
    return std::max(rulerUnit, 1);
}

void THexOffsetFormat::SetLargestNumber(unsigned largestNumber) {
    EqualDigits_ = static_cast<int>(FormatDigits(largestNumber, Radix_, 1).size());
}

std::string THexOffsetFormat::Format(int position, int bytesPerRow, int bytesPerColumn, int rulerUnit,
                                     bool lowerCase) const {
    if (Text_.empty())
        return {};
    const auto number =
        static_cast<unsigned>(std::max(position, 0) / UnitBytes(bytesPerRow, bytesPerColumn, rulerUnit));
    std::string digits = FormatDigits(number, Radix_, EqualWidth_ ? EqualDigits_ : MinDigits_);
    if (lowerCase)
        digits = ascii::ToLower(std::move(digits));
    return Prefix_ + digits + Suffix_;
}
