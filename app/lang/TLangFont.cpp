/*
 * Parses a font description of up to six fields, separated by commas or semicolons: name, size,
 * style letters, pitch, colour and character set. Colour and character set accept a name from the
 * tables below, compared without letter case, or a number. Numbers may be decimal or hexadecimal
 * after '$' or '0x'. Apply changes only the fields given, so applying a description over an
 * existing font adjusts it.
 */
#include "TLangFont.h"
#include "AsciiText.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

struct TNamedValue {
    std::string_view Name;
    std::uint32_t Value;
};

// Values for the colour field go into Color unchanged; clNone and clDefault map to TLangFont's own
// constants.
constexpr TNamedValue ColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clNone", TLangFont::NoColor},
    {"clDefault", TLangFont::DefaultColor},
};

// Names for the sixth field; each value listed lies within the 0 to 255 range that Apply requires.
constexpr TNamedValue CharsetNames[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Sizes outside this range are not fonts anyone means.
constexpr int MinSize = 1;
constexpr int MaxSize = 512;

// An optional '$' or '0x' prefix and then an optional '+' are stripped. Example: "$1F" and "0x1F"
// both give 31, and "+12" gives 12. Blanks are not accepted, so the caller trims fields first.
template <typename T>
std::optional<T> ParseNumber(std::string_view Text) {
    int base = 10;
    if (Text.starts_with('$')) {
        Text.remove_prefix(1);
        base = 16;
    } else if (Text.starts_with("0x") || Text.starts_with("0X")) {
        Text.remove_prefix(2);
        base = 16;
    }
    if (Text.starts_with('+'))
        Text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
    // Fails on empty text after the prefixes, on overflow, or on any character left over.
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

template <size_t N>
std::optional<std::uint32_t> ParseNamed(std::string_view Text, const TNamedValue (&Names)[N]) {
    for (const auto& named : Names)
        if (ascii::SameText(named.Name, Text))
            return named.Value;
    return ParseNumber<std::uint32_t>(Text);
}

// Each letter adds its flag, and repeats or order do not matter: "bi" and "IB" both give
// Bold|Italic. Any other character, a space included, rejects the whole field.
std::optional<unsigned> ParseStyle(std::string_view Text) {
    unsigned style = 0;
    for (char c : Text) {
        switch (c) {
        case 'B':
        case 'b':
            style |= TLangFont::Bold;
            break;
        case 'I':
        case 'i':
            style |= TLangFont::Italic;
            break;
        case 'U':
        case 'u':
            style |= TLangFont::Underline;
            break;
        case 'S':
        case 's':
            style |= TLangFont::StrikeOut;
            break;
        default:
            return std::nullopt;
        }
    }
    return style;
}

} // namespace

bool TLangFont::Apply(std::string_view FontText) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // At most six fields are taken, and anything after a sixth separator is ignored. "Arial,10"
    // gives two fields, so only the name and size change.
    while (fields.size() < 6) {
        const size_t end = FontText.find_first_of(",;", start);
        fields.push_back(
            ascii::Trim(FontText.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        // An empty field leaves its value unchanged, except for style, where empty clears every
        // flag. Example: "Arial,,," keeps the size but removes bold or italic.
        if (field.empty()) {
            if (i == 2)
                Style = 0u;
            continue;
        }
        switch (i) {
        case 0:
            Name = std::string(field);
            break;
        case 1: {
            const auto size = ParseNumber<int>(field);
            // A bad field returns false at once; the fields before it have already been written,
            // so the font may be partly changed.
            if (!size || *size < MinSize || *size > MaxSize)
                return false;
            Size = *size;
            break;
        }
        case 2: {
            const auto style = ParseStyle(field);
            if (!style)
                return false;
            Style = *style;
            break;
        }
        case 3: {
            const auto pitch = ParseNumber<int>(field);
            // Pitch must lie between DefaultPitch and FixedPitch inclusive.
            if (!pitch || *pitch < DefaultPitch || *pitch > FixedPitch)
                return false;
            Pitch = *pitch;
            break;
        }
        case 4: {
            const auto color = ParseNamed(field, ColorNames);
            if (!color)
                return false;
            Color = *color;
            break;
        }
        case 5: {
            const auto charset = ParseNamed(field, CharsetNames);
            // Values above 255 are refused, so only byte-sized character sets are stored.
            if (!charset || *charset > 255)
                return false;
            Charset = static_cast<int>(*charset);
            break;
        }
        }
    }
    return true;
}
