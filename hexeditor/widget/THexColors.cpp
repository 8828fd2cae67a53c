#include "THexColors.h"

#include <QPalette>

THexColors THexColors::FromPalette(const QPalette& palette) {
    THexColors colors;
    colors.Background = palette.color(QPalette::Active, QPalette::Base);
    colors.ActiveFieldBackground = colors.Background;
    colors.OffsetBackground = palette.color(QPalette::Active, QPalette::Button);
    colors.CurrentOffset = palette.color(QPalette::Active, QPalette::Light);
    colors.CurrentOffsetBackground = palette.color(QPalette::Active, QPalette::Dark);
    colors.Grid = colors.OffsetBackground;
    return colors;
}

QColor InvertedColor(const QColor& color) {
    return QColor::fromRgb(color.rgb() ^ 0xFFFFFFu);
}

QColor GreyColor(const QColor& color) {
    const int level = (color.red() * 74 + color.green() * 146 + color.blue() * 36) / 256;
    return QColor(level, level, level);
}
