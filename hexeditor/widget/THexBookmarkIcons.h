#pragma once

#include <QImage>
#include <QPixmap>

// The strip of 20 bookmark icons (10 x 10 pixels each, side by side): icons 0..9 mark bookmarks set in
// the hex field, 10..19 those set in the character field. The strip's top-left pixel is its transparent
// colour.
class THexBookmarkIcons {
public:
    static constexpr int IconSize = 10;
    static constexpr int IconCount = 20;

    THexBookmarkIcons();

    // Replaces the strip; a null image brings back the built-in one. Raises EHexEditor for a strip that
    // is not 200 x 10 pixels.
    void SetStrip(const QImage& strip);
    [[nodiscard]] const QImage& Strip() const { return Strip_; }
    // The icon for bookmark `index` (0..9) set in the given field, transparent where the strip is.
    [[nodiscard]] const QPixmap& Icon(int index, bool inCharField) const;

    [[nodiscard]] static QImage BuiltInStrip();

private:
    QImage Strip_;
    QPixmap Icons_[IconCount];
};
