#include "THexBookmarkIcons.h"

#include "EHexEditor.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* sInvalidBookmarkBitmap = "Invalid bookmark bitmap (must be 10 x 200 px)";

// Digits 0..9 in a 3 x 5 pixel font, one row per entry, the high bit on the left.
constexpr std::array<std::array<uint8_t, 5>, 10> DigitFont{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

const QRgb Transparent = qRgb(255, 0, 255);

// Hex-field icons are blue tags with a clipped corner, character-field icons green discs; both carry
// the bookmark's digit in white.
void DrawIcon(QImage& strip, int icon) {
    const int left = icon * THexBookmarkIcons::IconSize;
    const bool disc = icon >= 10;
    const QRgb fill = disc ? qRgb(0, 128, 64) : qRgb(24, 64, 200);
    const QRgb edge = disc ? qRgb(0, 72, 32) : qRgb(8, 24, 112);
    for (int y = 0; y < THexBookmarkIcons::IconSize; ++y) {
        for (int x = 0; x < THexBookmarkIcons::IconSize; ++x) {
            bool inside;
            bool border;
            if (disc) {
                const int dx = 2 * x - 9;
                const int dy = 2 * y - 9;
                inside = dx * dx + dy * dy <= 90;
                border = inside && dx * dx + dy * dy > 50;
            } else {
                inside = x + y > 1 && x < 9 && y < 10;
                border = inside && (x == 8 || y == 9 || x == 0 || y == 0 || x + y == 2);
            }
            if (inside)
                strip.setPixel(left + x, y, border ? edge : fill);
        }
    }
    const auto& glyph = DigitFont[static_cast<size_t>(icon % 10)];
    const int glyphLeft = left + 3;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            if (glyph[static_cast<size_t>(y)] & (4 >> x))
                strip.setPixel(glyphLeft + x, 2 + y, qRgb(255, 255, 255));
}

} // namespace

THexBookmarkIcons::THexBookmarkIcons() {
    SetStrip({});
}

QImage THexBookmarkIcons::BuiltInStrip() {
    QImage strip(IconSize * IconCount, IconSize, QImage::Format_RGB32);
    strip.fill(Transparent);
    for (int icon = 0; icon < IconCount; ++icon)
        DrawIcon(strip, icon);
    return strip;
}

void THexBookmarkIcons::SetStrip(const QImage& strip) {
    if (!strip.isNull() && strip.size() != QSize(IconSize * IconCount, IconSize))
        throw EHexEditor(sInvalidBookmarkBitmap);
    Strip_ = strip.isNull() ? BuiltInStrip() : strip.convertToFormat(QImage::Format_RGB32);
    QImage withAlpha = Strip_.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = Strip_.pixel(0, 0);
    for (int y = 0; y < withAlpha.height(); ++y)
        for (int x = 0; x < withAlpha.width(); ++x)
            if (Strip_.pixel(x, y) == key)
                withAlpha.setPixel(x, y, qRgba(0, 0, 0, 0));
    for (int icon = 0; icon < IconCount; ++icon)
        Icons_[icon] = QPixmap::fromImage(withAlpha.copy(icon * IconSize, 0, IconSize, IconSize));
}

const QPixmap& THexBookmarkIcons::Icon(int index, bool inCharField) const {
    return Icons_[std::clamp(index, 0, 9) + (inCharField ? 10 : 0)];
}
