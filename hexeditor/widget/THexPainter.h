#pragma once

#include "THexLayout.h"

#include <QColor>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <array>
#include <vector>

class QPainter;
class QRect;
class TCustomHexEditor;

// Paints the editor's viewport: ruler, gutter, the visible data rows, frames and the caret. Only rows
// inside the dirty rectangle are painted, so the cost does not depend on the data's size. Without an
// OnDrawCell handler, backgrounds are merged into runs per row and characters are drawn as glyph runs,
// one per colour.
class THexPainter {
public:
    explicit THexPainter(TCustomHexEditor& editor);

    // The font or the grid changed: cached glyphs and sizes are stale.
    void LayoutChanged();
    void Paint(const QRect& dirty);
    // What a cell shows: hex digit, character, ruler character or offset text; "" beyond the data.
    [[nodiscard]] QString CellText(const THexCell& cell);

private:
    // How one data or ruler cell is drawn.
    struct TCellLook {
        QRect Rect;
        QColor Brush;
        QColor TextBackground;
        QColor TextColor;
        QString Text;
        bool HasText = false;
    };
    struct TGlyphBatch {
        QRgb Color = 0;
        QList<quint32> Glyphs;
        QList<QPointF> Positions;
    };
    struct TFallbackChar {
        QRect Clip;
        QPoint Baseline;
        QColor Color;
        char16_t Char;
    };
    struct TSpan {
        int Left;
        int Right;
        QRgb Color;
    };

    void PaintRuler(QPainter& painter, int right);
    void PaintGutter(QPainter& painter, int firstRow, int lastRow);
    void PaintDataRow(QPainter& painter, int row, int lastCol);
    void PaintFrames(QPainter& painter);
    void PaintGridLines(QPainter& painter, int firstRow, int lastRow, int right);
    void PaintEdges(QPainter& painter, int bottom);
    void PaintCaret(QPainter& painter);

    [[nodiscard]] TCellLook DataCellLook(int col, int row);
    [[nodiscard]] QChar HexDigit(int position, int col) const;
    void DrawCell(QPainter& painter, int col, int row, TCellLook& look);
    void DrawFrame(QPainter& painter, const QRect& rect, const QColor& color);
    void AddFill(int left, int width, const QColor& color);
    void FlushFills(QPainter& painter, int top, int height);
    void AddChar(char16_t ch, const QRect& cell, const QColor& color);
    void FlushText(QPainter& painter);
    [[nodiscard]] quint32 GlyphOf(char16_t ch);
    [[nodiscard]] int FittingPointSize(char16_t ch);

    TCustomHexEditor& Editor_;
    bool Focused_ = false;
    QColor FontColor_;
    QRawFont RawFont_;
    int Ascent_ = 0;
    std::array<quint32, 256> LatinGlyphs_{};
    std::array<bool, 256> LatinKnown_{};
    QHash<char16_t, quint32> OtherGlyphs_;
    QHash<char16_t, int> FittingSizes_;
    std::vector<TGlyphBatch> Batches_;
    std::vector<TFallbackChar> Fallbacks_;
    std::vector<TSpan> Spans_;
};
