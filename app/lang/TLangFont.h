#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A font as a language file describes it. An attribute that is not set keeps what the font it is
// applied to has (for the language font: the system's default GUI font).
struct TLangFont {
    enum TStyle : unsigned { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    enum TPitch : int { DefaultPitch = 0, VariablePitch = 1, FixedPitch = 2 };
    // A colour as the files write it: 0x00BBGGRR for a plain colour; 0x80000000 | n for the system
    // colour n (8 = window text, 5 = window, 15 = button face, ...); 0x20000000 is "default".
    using TColor = std::uint32_t;
    static constexpr TColor SystemColorFlag = 0x80000000u;
    static constexpr TColor DefaultColor = 0x20000000u;
    static constexpr TColor NoColor = 0x1FFFFFFFu;

    std::optional<std::string> Name;
    std::optional<int> Size; // points
    std::optional<unsigned> Style;
    std::optional<int> Pitch;
    std::optional<TColor> Color;
    std::optional<int> Charset;

    bool operator==(const TLangFont&) const = default;

    // Applies a font text: up to six fields separated by ',' or ';', each trimmed, in the order name,
    // size, style, pitch, colour, character set. An empty field keeps that attribute, except that an
    // empty style clears the style. Style letters are B, I, U and S in any order and case; the colour
    // is a colour name ("clWindowText", "clRed", ...) or a number (decimal, "$" or "0x" hex); the
    // character set a name ("GB2312_CHARSET", ...) or a number 0..255. Parsing stops at the first field
    // it cannot read, keeping what it applied so far, and then returns false.
    bool Apply(std::string_view FontText);
};
