#include "SocketPicture.h"

#include <QPainter>

namespace {

constexpr int Width = 96;
constexpr int Height = 149;
constexpr int Rows = 8; // eight positions a side

} // namespace

QSize SocketPictureSize() {
    return {Width, Height};
}

QPixmap SocketPicture(int Family, const QColor& Background) {
    QPixmap pixmap(Width, Height);
    pixmap.fill(Background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The socket body with its lever.
    const QRectF body(14, 8, 68, 136);
    p.setPen(QPen(QColor(20, 60, 20), 1));
    p.setBrush(QColor(40, 110, 50));
    p.drawRoundedRect(body, 4, 4);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(84, 10, 5, 40));
    p.drawEllipse(QRectF(82, 4, 9, 9));

    const double pitch = (body.height() - 16) / Rows;
    auto rowY = [&](int row) { return body.top() + 8 + pitch * (row + 0.5); };
    // Contacts: left and right columns.
    for (int row = 0; row < Rows; ++row) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 190, 90));
        p.drawRect(QRectF(body.left() + 6, rowY(row) - 3, 10, 6));
        p.drawRect(QRectF(body.right() - 16, rowY(row) - 3, 10, 6));
    }
    // Pin 1 marking.
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.drawText(QPointF(3, rowY(0) + 3), QStringLiteral("1"));

    // The chip: four rows of an 8-pin part, at the top for SPI parts, in the lower middle for the others.
    static const char* const labels[] = {"24xx", "25xx", "25xx", "93xx"};
    const int family = Family >= 0 && Family < 4 ? Family : 0;
    const int first = family == 1 || family == 2 ? 0 : 3;
    const QRectF chip(body.left() + 14, rowY(first) - pitch / 2 + 2, body.width() - 28, pitch * 4 - 4);
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(QColor(35, 35, 40));
    p.drawRoundedRect(chip, 2, 2);
    p.setBrush(QColor(90, 90, 95));
    p.drawEllipse(QPointF(chip.left() + 6, chip.top() + 6), 2.5, 2.5);
    p.setPen(QColor(220, 220, 220));
    p.drawText(chip, Qt::AlignCenter, QString::fromLatin1(labels[family]));
    return pixmap;
}
