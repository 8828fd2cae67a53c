#pragma once

#include <QColor>

class QPalette;

// Every colour the editor paints with. The defaults that follow the desktop come from the palette.
struct THexColors {
    QColor Background;
    QColor ActiveFieldBackground;
    QColor ChangedBackground{255, 255, 168};
    QColor ChangedText{128, 0, 0};
    QColor CursorFrame{0, 0, 128};
    QColor NonFocusCursorFrame{0, 255, 255};
    QColor Offset{0, 0, 0};
    QColor OffsetBackground;
    QColor CurrentOffset;
    QColor CurrentOffsetBackground;
    QColor OddColumn{0, 0, 255};
    QColor EvenColumn{0, 0, 128};
    QColor Grid;
    // Bytes the owner points out (the differences a compare found).
    QColor HighlightBackground{255, 200, 200};
    QColor HighlightText{160, 0, 0};

    [[nodiscard]] static THexColors FromPalette(const QPalette& palette);
    friend bool operator==(const THexColors&, const THexColors&) = default;
};

// RGB xor 0xFFFFFF: how selected cells are shown.
[[nodiscard]] QColor InvertedColor(const QColor& color);
// A colour turned to its grey level: (R*74 + G*146 + B*36) div 256 on all three channels.
[[nodiscard]] QColor GreyColor(const QColor& color);
