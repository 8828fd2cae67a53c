/*
 * Builds the ruler texts by appending one right-trimmed number per ruler unit to each text, then
 * cutting or blank-padding each text to the row's cell count.
 */
#include "THexRulerTexts.h"

#include "AsciiText.h"
#include "HexConversions.h"

#include <algorithm>

namespace {

std::string Rightmost(const std::string& text, size_t count) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

} // namespace

THexRulerTexts THexRulerTexts::Build(int bytesPerRow, int rulerUnit, int numberBase, bool unicode,
                                     bool lowerCase) {
    // A ruler unit below 1 counts as 1, so the division cannot be by zero.
    const int unit = std::max(rulerUnit, 1);
    const int units = bytesPerRow / unit;
    const auto hexWidth = static_cast<size_t>(2 * unit);
    // In unicode mode a unit of U bytes spans U/2 characters; for U=1 that is 0, raised to 1 so
    // each unit still shows a digit.
    const auto charWidth = static_cast<size_t>(std::max(unicode ? unit / 2 : unit, 1));
    THexRulerTexts texts;
    for (int k = 0; k < units; ++k) {
        texts.Hex += Rightmost(FormatDigits(static_cast<uint32_t>(k), numberBase, static_cast<int>(hexWidth)),
                               hexWidth);
        std::string number = Rightmost(FormatDigits(static_cast<uint32_t>(k), numberBase, 1), charWidth);
        texts.Chars += std::string(charWidth - number.size(), ' ') + number;
    }
    // With 16 bytes per row and unit 3, only 5 units fit, so this pads 30 digits to 32; it also
    // cuts the character text when it runs past the row.
    texts.Hex.resize(static_cast<size_t>(2 * bytesPerRow), ' ');
    texts.Chars.resize(static_cast<size_t>(unicode ? bytesPerRow / 2 : bytesPerRow), ' ');
    if (lowerCase) {
        for (std::string* text : {&texts.Hex, &texts.Chars})
            *text = ascii::ToLower(std::move(*text));
    }
    return texts;
}
