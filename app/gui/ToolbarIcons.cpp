/*
 * Paints the toolbar and application icons at run time with QPainter onto transparent pixmaps.
 * ToolbarIcon hands a button name to Paint, which compares it against a fixed list of names. Paint
 * draws the matching picture on a 32-pixel square from shared helpers for a chip, an arrow and a
 * lettered disc. ApplicationIcon draws a chip on a 64-pixel pixmap, reusing the same 32-unit
 * coordinates scaled by two.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstring>

namespace {

// Side of each toolbar pixmap in pixels; every coordinate in Paint is laid out for this square.
constexpr int Size = 32;

const QColor Ink(40, 60, 90);
const QColor Chip(50, 50, 55);
const QColor Accent(30, 120, 200);
const QColor Good(40, 150, 60);
const QColor Bad(200, 50, 40);

// Pins are drawn first and the body after, so the rounded body covers their inner ends. Pin rows
// sit at (i + 0.5) * height / 4 below the top: for a 22-px body, 2.75, 8.25, 13.75 and 19.25, each
// sticking out 3 px on both sides.
void DrawChip(QPainter& p, const QRectF& body) {
    p.setPen(QPen(QColor(150, 150, 150), 1.5));
    const int pins = 4;
    for (int i = 0; i < pins; ++i) {
        const double y = body.top() + (i + 0.5) * body.height() / pins;
        p.drawLine(QPointF(body.left() - 3, y), QPointF(body.left(), y));
        p.drawLine(QPointF(body.right(), y), QPointF(body.right() + 3, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Chip);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(body.left() + 3.5, body.top() + 3.5), 1.5, 1.5);
}

// d is the unit vector from from to to and n is d turned a quarter turn; from and to must differ,
// since d divides by their distance. The head's tip is 3 px past to and its base corners 5 px back
// and 5 px to each side, so the round-capped shaft ends inside the head. Example: (5,11) to
// (24,11) gives d = (1,0), n = (0,1), tip (27,11), corners (19,16) and (19,6).
void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    head.moveTo(to + d * 3);
    head.lineTo(to - d * 5 + n * 5);
    head.lineTo(to - d * 5 - n * 5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

// Fills a 26-px disc centred in the square, then centres the letter over the whole square in white
// bold 20-px type.
void DrawLetter(QPainter& p, const QString& letter, const QColor& color) {
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, letter);
}

void Paint(QPainter& p, const char* name) {
    // Exact, case-sensitive comparison of the whole name; the branches below are tested in order.
    const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    p.setRenderHint(QPainter::Antialiasing);
    if (is("BtnOpen")) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 9, 24, 17));
        p.setBrush(QColor(250, 220, 120));
        QPolygonF flap({QPointF(6, 14), QPointF(30, 14), QPointF(26, 26), QPointF(3, 26)});
        p.drawPolygon(flap);
    } else if (is("BtnSave")) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 5, 14, 9));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(8, 18, 16, 10));
    } else if (is("BtnFill")) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                p.setPen(Qt::NoPen);
                p.setBrush((row + col) % 2 ? Accent : QColor(170, 200, 230));
                p.drawRect(QRectF(4 + col * 6.5, 4 + row * 6.5, 5.5, 5.5));
            }
    } else if (is("BtnSwap")) {
        DrawArrow(p, QPointF(5, 11), QPointF(24, 11), Accent);
        DrawArrow(p, QPointF(27, 21), QPointF(8, 21), Ink);
    } else if (is("BtnAuto")) {
        p.setPen(Qt::NoPen);
        p.setBrush(Good);
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(27, 16), QPointF(8, 27)}));
    } else if (is("BtnChkEmpty")) {
        DrawChip(p, QRectF(7, 5, 12, 22));
        p.setPen(QPen(Accent, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(15, 13, 10, 10));
        p.drawLine(QPointF(23.5, 21.5), QPointF(29, 27));
    } else if (is("BtnRead")) {
        DrawChip(p, QRectF(4, 5, 12, 22));
        DrawArrow(p, QPointF(19, 16), QPointF(27, 16), Accent);
    } else if (is("BtnWrite")) {
        DrawChip(p, QRectF(16, 5, 12, 22));
        DrawArrow(p, QPointF(3, 16), QPointF(11, 16), Bad);
    } else if (is("BtnVerify")) {
        DrawChip(p, QRectF(4, 5, 12, 22));
        p.setPen(QPen(Good, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(16, 17), QPointF(21, 23), QPointF(29, 9)}));
    } else if (is("BtnClean")) {
        DrawChip(p, QRectF(4, 5, 12, 22));
        p.setPen(QPen(Bad, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 10), QPointF(28, 22));
        p.drawLine(QPointF(28, 10), QPointF(19, 22));
    } else if (is("BtnStop")) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Bad);
        p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
    } else if (is("BtnHelp")) {
        DrawLetter(p, QStringLiteral("?"), Accent);
    } else if (is("BtnAbout")) {
        DrawLetter(p, QStringLiteral("i"), Good);
    } else if (is("BtnExit")) {
        p.setPen(QPen(Ink, 2));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(5, 4, 14, 24));
        DrawArrow(p, QPointF(13, 16), QPointF(27, 16), Bad);
    } else {
        DrawChip(p, QRectF(9, 4, 14, 24));
    }
}

} // namespace

QIcon ToolbarIcon(const char* Name) {
    QPixmap pixmap(Size, Size);
    // Filled first because a new QPixmap's contents are undefined; this way the areas no shape
    // touches stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Paint(painter, Name);
    return QIcon(pixmap);
}

QIcon ApplicationIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Doubling the scale lets the chip and text use the same 32-unit layout as the toolbar icons
    // on the 64-px pixmap.
    p.scale(2, 2);
    p.setRenderHint(QPainter::Antialiasing);
    DrawChip(p, QRectF(8, 4, 16, 24));
    p.setPen(QColor(120, 200, 255));
    QFont font = p.font();
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(8, 4, 16, 24), Qt::AlignCenter, QStringLiteral("25"));
    return QIcon(pixmap);
}
