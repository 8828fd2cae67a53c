#pragma once

#include <string>

// The ruler's texts, one character per cell: unit numbers over the hex field (2U digits per unit of U
// bytes, zero-padded) and over the character field (U characters per unit, U/2 in unicode mode,
// space-padded). Cells the units do not reach are blank.
struct THexRulerTexts {
    std::string Hex;
    std::string Chars;

    static THexRulerTexts Build(int bytesPerRow, int rulerUnit, int numberBase, bool unicode, bool lowerCase);
};
