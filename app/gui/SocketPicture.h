#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

// The programmer's 16-position socket with the chip where it belongs: an 8-pin 24-series EEPROM in
// the lower middle rows (Family 0), a 25-series SPI flash in the top rows (Family 1). Background is the
// window colour, so the picture sits on the panel as if transparent.
[[nodiscard]] QPixmap SocketPicture(int Family, const QColor& Background);
[[nodiscard]] QSize SocketPictureSize();
