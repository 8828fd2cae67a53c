#include "THexPainter.h"

#include "TCustomHexEditor.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr char UpperDigits[] = "0123456789ABCDEF";
constexpr char LowerDigits[] = "0123456789abcdef";

} // namespace

THexPainter::THexPainter(TCustomHexEditor& editor) : Editor_(editor) {}

void THexPainter::LayoutChanged() {
    RawFont_ = QRawFont::fromFont(Editor_.font());
    Ascent_ = QFontMetrics(Editor_.font()).ascent();
    LatinKnown_.fill(false);
    OtherGlyphs_.clear();
    FittingSizes_.clear();
}

// --- Cell contents ---

QChar THexPainter::HexDigit(int position, int col) const {
    const uint8_t byte = Editor_.Core().Data()[position];
    const bool firstCell = (col - THexLayout::FirstHexCol) % 2 == 0;
    const bool high = firstCell != Editor_.SwapNibbles();
    const int nibble = high ? byte >> 4 : byte & 0x0F;
    return QLatin1Char(Editor_.HexLowerCase() ? LowerDigits[nibble] : UpperDigits[nibble]);
}

QString THexPainter::CellText(const THexCell& cell) {
    const THexLayout& layout = Editor_.Layout();
    if (cell.Col < 0 || cell.Col >= layout.ColCount() || cell.Row < 0)
        return {};
    if (cell.Row == 0) {
        const THexRulerTexts& ruler = Editor_.RulerTexts();
        if (layout.IsHexCol(cell.Col))
            return QString(QLatin1Char(ruler.Hex[static_cast<size_t>(cell.Col - THexLayout::FirstHexCol)]));
        if (cell.Col == layout.SeparatorCol())
            return QStringLiteral("  ");
        if (layout.IsCharCol(cell.Col))
            return QString(QLatin1Char(ruler.Chars[static_cast<size_t>(cell.Col - layout.FirstCharCol())]));
        return {};
    }
    if (cell.Row < THexLayout::FirstDataRow || cell.Col == THexLayout::SpacerCol ||
        cell.Col == layout.SeparatorCol())
        return {};
    const int rowStart = (cell.Row - THexLayout::FirstDataRow) * Editor_.BytesPerRow();
    if (cell.Col == THexLayout::GutterCol)
        return QString::fromStdString(Editor_.Core().OffsetText(rowStart));
    const int position = rowStart + layout.ByteInRow(cell.Col);
    if (position >= Editor_.Core().DataLength())
        return {};
    if (layout.IsHexCol(cell.Col))
        return QString(HexDigit(position, cell.Col));
    return QString(QChar(Editor_.DisplayChar(position)));
}

THexPainter::TCellLook THexPainter::DataCellLook(int col, int row) {
    const THexLayout& layout = Editor_.Layout();
    const THexEditorCore& core = Editor_.Core();
    const THexColors& colors = Editor_.Colors();
    TCellLook look;
    look.Rect = Editor_.CellRect({col, row});
    look.Brush = colors.Background;
    if (col == layout.SeparatorCol())
        return look;

    const bool inChar = layout.IsCharCol(col);
    const bool lastGridCol = col == layout.LastCol();
    const bool lastHexCell = col == layout.LastHexCol();
    if (inChar == Editor_.ActiveFieldIsChar() && !lastGridCol && !lastHexCell)
        look.Brush = colors.ActiveFieldBackground;

    const int first = (row - THexLayout::FirstDataRow) * Editor_.BytesPerRow() + layout.ByteInRow(col);
    if (first >= core.DataLength())
        return look;
    const int last = inChar ? std::min(first + layout.BytesPerCharCell(), core.DataLength()) - 1 : first;

    const bool changed = !core.InsertMode() && (core.HasChangeMark(first) || core.HasChangeMark(last));
    if (changed) {
        look.TextBackground = colors.ChangedBackground;
        look.TextColor = colors.ChangedText;
    } else if (Editor_.HasHighlights() && Editor_.IsHighlighted(first, last)) {
        look.TextBackground = colors.HighlightBackground;
        look.TextColor = colors.HighlightText;
    } else {
        look.TextBackground = look.Brush;
        const int group = (col - THexLayout::FirstHexCol) / (2 * Editor_.BytesPerColumn());
        look.TextColor = inChar ? FontColor_ : (group % 2 == 0 ? colors.OddColumn : colors.EvenColumn);
    }

    const THexSelection& selection = core.Selection();
    const bool selected = !selection.Empty() && last >= selection.Low && first <= selection.High;
    if (selected && (!Editor_.HideSelection() || Focused_)) {
        const bool grey = Editor_.GraySelectionIfNotFocused() && !Focused_;
        auto invert = [grey](const QColor& color) {
            return grey ? GreyColor(InvertedColor(color)) : InvertedColor(color);
        };
        look.TextBackground = invert(look.TextBackground);
        look.TextColor = invert(look.TextColor);
        const bool lastSelected = selection.High >= first && selection.High <= last;
        if (!lastSelected && !lastGridCol && !lastHexCell)
            look.Brush = invert(look.Brush);
    }
    look.Text = inChar ? QString(QChar(Editor_.DisplayChar(first))) : QString(HexDigit(first, col));
    look.HasText = true;
    return look;
}

// --- Drawing primitives ---

void THexPainter::AddFill(int left, int width, const QColor& color) {
    if (width <= 0)
        return;
    const QRgb rgb = color.rgb();
    if (!Spans_.empty() && Spans_.back().Color == rgb && Spans_.back().Right == left)
        Spans_.back().Right = left + width;
    else
        Spans_.push_back({left, left + width, rgb});
}

void THexPainter::FlushFills(QPainter& painter, int top, int height) {
    for (const TSpan& span : Spans_)
        painter.fillRect(QRect(span.Left, top, span.Right - span.Left, height), QColor::fromRgb(span.Color));
    Spans_.clear();
}

quint32 THexPainter::GlyphOf(char16_t ch) {
    if (!RawFont_.isValid())
        return 0;
    if (ch < 256 && LatinKnown_[ch])
        return LatinGlyphs_[ch];
    if (ch >= 256) {
        const auto found = OtherGlyphs_.constFind(ch);
        if (found != OtherGlyphs_.constEnd())
            return *found;
    }
    const QList<quint32> glyphs = RawFont_.glyphIndexesForString(QString(QChar(ch)));
    const quint32 glyph = glyphs.size() == 1 ? glyphs.front() : 0;
    if (ch < 256) {
        LatinGlyphs_[ch] = glyph;
        LatinKnown_[ch] = true;
    } else {
        OtherGlyphs_.insert(ch, glyph);
    }
    return glyph;
}

void THexPainter::AddChar(char16_t ch, const QRect& cell, const QColor& color) {
    if (ch == u' ')
        return;
    const int width = std::min(Editor_.CharWidth(), cell.width());
    const QPoint baseline(cell.left(), cell.top() + 1 + Ascent_);
    // Wide characters of the unicode mode are drawn with a smaller font; those the editor font lacks
    // come from Qt's fallback fonts.
    const quint32 glyph = Editor_.UnicodeChars() && ch >= 0x80 ? 0 : GlyphOf(ch);
    if (glyph == 0) {
        Fallbacks_.push_back({QRect(cell.left(), cell.top(), width, cell.height()), baseline, color, ch});
        return;
    }
    const QRgb rgb = color.rgb();
    auto batch = std::find_if(Batches_.begin(), Batches_.end(),
                              [rgb](const TGlyphBatch& b) { return b.Color == rgb; });
    if (batch == Batches_.end()) {
        Batches_.push_back({rgb, {}, {}});
        batch = std::prev(Batches_.end());
    }
    batch->Glyphs.push_back(glyph);
    batch->Positions.push_back(baseline);
}

int THexPainter::FittingPointSize(char16_t ch) {
    const auto found = FittingSizes_.constFind(ch);
    if (found != FittingSizes_.constEnd())
        return *found;
    QFont font = Editor_.font();
    int size = font.pointSize() > 0 ? font.pointSize() : 10;
    while (size > 2) {
        font.setPointSize(size);
        if (QFontMetrics(font).horizontalAdvance(QChar(ch)) <= Editor_.CharWidth())
            break;
        --size;
    }
    FittingSizes_.insert(ch, size);
    return size;
}

void THexPainter::FlushText(QPainter& painter) {
    for (TGlyphBatch& batch : Batches_) {
        if (batch.Glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(RawFont_);
        run.setGlyphIndexes(batch.Glyphs);
        run.setPositions(batch.Positions);
        painter.setPen(QColor::fromRgb(batch.Color));
        painter.drawGlyphRun(QPointF(0, 0), run);
        batch.Glyphs.clear();
        batch.Positions.clear();
    }
    if (Fallbacks_.empty())
        return;
    const QFont editorFont = Editor_.font();
    for (const TFallbackChar& fallback : Fallbacks_) {
        painter.save();
        painter.setClipRect(fallback.Clip);
        if (Editor_.UnicodeChars() && fallback.Char >= 0x80 && editorFont.pointSize() > 0) {
            QFont small = editorFont;
            small.setPointSize(FittingPointSize(fallback.Char));
            painter.setFont(small);
        }
        painter.setPen(fallback.Color);
        painter.drawText(fallback.Baseline, QString(QChar(fallback.Char)));
        painter.restore();
    }
    Fallbacks_.clear();
}

void THexPainter::DrawCell(QPainter& painter, int col, int row, TCellLook& look) {
    const int textWidth = std::min(Editor_.CharWidth(), look.Rect.width());
    const QRect textRect(look.Rect.left(), look.Rect.top(), textWidth, look.Rect.height());
    if (!look.HasText) {
        AddFill(look.Rect.left(), look.Rect.width(), look.Brush);
        return;
    }
    if (!Editor_.OnDrawCell) {
        AddFill(textRect.left(), textWidth, look.TextBackground);
        AddFill(textRect.right() + 1, look.Rect.width() - textWidth, look.Brush);
        if (!look.Text.isEmpty())
            AddChar(look.Text.front().unicode(), look.Rect, look.TextColor);
        return;
    }
    painter.setPen(look.TextColor);
    painter.setBrush(look.Brush);
    painter.setBackground(look.TextBackground);
    bool defaultDraw = true;
    Editor_.OnDrawCell(Editor_, painter, col, row, look.Text, textRect, defaultDraw);
    if (!defaultDraw)
        return;
    painter.fillRect(look.Rect, look.Brush);
    painter.fillRect(textRect, look.TextBackground);
    if (!look.Text.isEmpty()) {
        painter.save();
        painter.setClipRect(textRect);
        painter.setPen(look.TextColor);
        painter.drawText(QPoint(textRect.left(), textRect.top() + 1 + Ascent_), QString(look.Text.front()));
        painter.restore();
    }
}

void THexPainter::DrawFrame(QPainter& painter, const QRect& rect, const QColor& color) {
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (Editor_.FocusFrame()) {
        // A dotted rectangle that inverts what is under it, so it shows on every colour.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    } else {
        painter.setPen(QPen(color, 1));
    }
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// --- Areas ---

void THexPainter::PaintRuler(QPainter& painter, int right) {
    const THexLayout& layout = Editor_.Layout();
    const THexColors& colors = Editor_.Colors();
    const int height = layout.RulerHeight();
    const int caretCol = Editor_.CaretCell().Col;
    painter.fillRect(QRect(0, 0, layout.FixedWidth(), height), colors.OffsetBackground);
    for (int col = Editor_.LeftCol(); col < layout.ColCount(); ++col) {
        TCellLook look;
        look.Rect = Editor_.CellRect({col, 0});
        if (look.Rect.left() >= right)
            break;
        const bool current = col == caretCol;
        look.Brush = colors.OffsetBackground;
        look.TextBackground = current ? colors.CurrentOffsetBackground : colors.OffsetBackground;
        look.TextColor = current ? colors.CurrentOffset : colors.Offset;
        look.Text = CellText({col, 0});
        look.HasText = !look.Text.isEmpty();
        DrawCell(painter, col, 0, look);
    }
    FlushFills(painter, 0, height);
}

void THexPainter::PaintGutter(QPainter& painter, int firstRow, int lastRow) {
    const THexColors& colors = Editor_.Colors();
    THexEditorCore& core = Editor_.Core();
    const int bytesPerRow = Editor_.BytesPerRow();
    const int caretRow = Editor_.CaretCell().Row;
    const auto& bookmarks = core.Bookmarks();
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRect rect = Editor_.CellRect({THexLayout::GutterCol, row});
        const bool current = row == caretRow;
        QColor background = current ? colors.CurrentOffsetBackground : colors.OffsetBackground;
        QColor textColor = current ? colors.CurrentOffset : colors.Offset;
        const int rowStart = (row - THexLayout::FirstDataRow) * bytesPerRow;
        QString text = QString::fromStdString(core.OffsetText(rowStart));
        bool defaultDraw = true;
        if (Editor_.OnDrawCell) {
            painter.setPen(textColor);
            painter.setBrush(background);
            painter.setBackground(background);
            Editor_.OnDrawCell(Editor_, painter, THexLayout::GutterCol, row, text, rect, defaultDraw);
        }
        if (defaultDraw) {
            painter.fillRect(rect, background);
            painter.setPen(textColor);
            painter.drawText(rect.adjusted(0, 1, -4, 0), Qt::AlignRight | Qt::AlignTop, text);
        }
        for (int index = 0; index < HexBookmarkCount; ++index) {
            const THexBookmark& mark = bookmarks[static_cast<size_t>(index)];
            if (mark.Position >= rowStart && mark.Position < rowStart + bytesPerRow)
                painter.drawPixmap(3, rect.top() + (rect.height() - THexBookmarkIcons::IconSize) / 2,
                                   Editor_.BookmarkIcons().Icon(index, mark.InCharField));
        }
        painter.fillRect(Editor_.CellRect({THexLayout::SpacerCol, row}), colors.Background);
    }
}

void THexPainter::PaintDataRow(QPainter& painter, int row, int lastCol) {
    for (int col = Editor_.LeftCol(); col <= lastCol; ++col) {
        TCellLook look = DataCellLook(col, row);
        DrawCell(painter, col, row, look);
    }
    const QRect rowRect = Editor_.CellRect({Editor_.LeftCol(), row});
    FlushFills(painter, rowRect.top(), rowRect.height());
}

void THexPainter::PaintGridLines(QPainter& painter, int firstRow, int lastRow, int right) {
    const THexLayout& layout = Editor_.Layout();
    painter.setPen(Editor_.Colors().Grid);
    const int left = layout.ColWidth(THexLayout::GutterCol);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int bottom = Editor_.CellRect({THexLayout::GutterCol, row}).bottom();
        painter.drawLine(left, bottom, right - 1, bottom);
    }
    const int top = layout.RulerHeight();
    const int bottom = Editor_.CellRect({THexLayout::GutterCol, lastRow}).bottom();
    const QRect separator = Editor_.CellRect({layout.SeparatorCol(), firstRow});
    if (!separator.isEmpty())
        painter.drawLine(separator.left(), top, separator.left(), bottom);
    painter.drawLine(right - 1, top, right - 1, bottom);
}

void THexPainter::PaintEdges(QPainter& painter, int bottom) {
    const THexLayout& layout = Editor_.Layout();
    const QPalette& palette = Editor_.palette();
    const int gutter = layout.ColWidth(THexLayout::GutterCol);
    const int ruler = layout.RulerHeight();
    const int width = Editor_.viewport()->width();
    if (Editor_.DrawGutter3D()) {
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(gutter - 2, ruler, gutter - 2, bottom);
        if (ruler > 0)
            painter.drawLine(0, ruler - 2, width - 1, ruler - 2);
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(gutter - 1, ruler, gutter - 1, bottom);
        if (ruler > 0)
            painter.drawLine(0, ruler - 1, width - 1, ruler - 1);
    } else if (Editor_.DrawGridLines()) {
        painter.setPen(Editor_.Colors().Grid);
        painter.drawLine(gutter - 1, ruler, gutter - 1, bottom);
        if (ruler > 0)
            painter.drawLine(0, ruler - 1, width - 1, ruler - 1);
    }
}

void THexPainter::PaintFrames(QPainter& painter) {
    const THexLayout& layout = Editor_.Layout();
    const THexCaret& caret = Editor_.Core().Caret();
    const int w = Editor_.CharWidth();
    const int position = caret.Position;
    if (Focused_) {
        // The caret's byte in the other field.
        QRect frame;
        if (caret.InCharField) {
            const int first = layout.Settings().Unicode ? position / 2 * 2 : position;
            const int last = layout.Settings().Unicode ? first + 1 : first;
            const QRect high = Editor_.CellRect(layout.HexCellOf(first));
            const QRect low = Editor_.CellRect(layout.CellOfCaret({last, false, true}));
            if (!high.isEmpty() && !low.isEmpty())
                frame = QRect(high.topLeft(), QPoint(low.left() + w - 1, low.bottom()));
        } else {
            const QRect cell = Editor_.CellRect(layout.CharCellOf(position));
            if (!cell.isEmpty())
                frame = QRect(cell.left(), cell.top(), std::min(cell.width(), w + 1), cell.height());
        }
        DrawFrame(painter, frame, Editor_.Colors().CursorFrame);
    } else if (Editor_.ShowPositionIfNotFocused()) {
        const QRect cell = Editor_.CellRect(Editor_.CaretCell());
        if (!cell.isEmpty())
            DrawFrame(painter, QRect(cell.left(), cell.top(), std::min(cell.width(), w + 1), cell.height()),
                      Editor_.Colors().NonFocusCursorFrame);
    }
    if (Editor_.DropMarkerPosition() >= 0) {
        const QRect cell = Editor_.CellRect(Editor_.DropMarkerInCharField()
                                                ? layout.CharCellOf(Editor_.DropMarkerPosition())
                                                : layout.HexCellOf(Editor_.DropMarkerPosition()));
        if (!cell.isEmpty())
            painter.fillRect(QRect(cell.left(), cell.top(), 2, cell.height()), FontColor_);
    }
}

void THexPainter::PaintCaret(QPainter& painter) {
    if (!Focused_ || !Editor_.CaretBlinkOn())
        return;
    const QRect rect = Editor_.CaretRect();
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(rect, Qt::white);
    painter.restore();
}

void THexPainter::Paint(const QRect& dirty) {
    QPainter painter(Editor_.viewport());
    painter.setFont(Editor_.font());
    Focused_ = Editor_.hasFocus();
    FontColor_ = Editor_.palette().color(QPalette::Text);

    const THexLayout& layout = Editor_.Layout();
    const THexColors& colors = Editor_.Colors();
    const int width = Editor_.viewport()->width();
    const int height = Editor_.viewport()->height();
    const int rulerHeight = layout.RulerHeight();
    const int rowHeight = std::max(layout.RowHeight(), 1);
    const int top = Editor_.TopRow();
    const int lastVisibleRow = std::min(Editor_.RowCount() - 1, top + (height - rulerHeight - 1) / rowHeight);
    const int firstRow = std::max(top, top + (dirty.top() - rulerHeight) / rowHeight);
    const int lastRow = std::min(lastVisibleRow, top + std::max(dirty.bottom() - rulerHeight, 0) / rowHeight);

    int lastCol = Editor_.LeftCol();
    while (lastCol < layout.LastCol() && Editor_.CellRect({lastCol + 1, top}).left() < width)
        ++lastCol;
    const int right = Editor_.CellRect({lastCol, 0}).right() + 1;

    if (rulerHeight > 0 && dirty.top() < rulerHeight)
        PaintRuler(painter, width);
    PaintGutter(painter, firstRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row)
        PaintDataRow(painter, row, lastCol);
    FlushText(painter);

    // Beyond the last column and below the last row.
    if (right < width) {
        painter.fillRect(QRect(right, 0, width - right, rulerHeight), colors.OffsetBackground);
        painter.fillRect(QRect(right, rulerHeight, width - right, height - rulerHeight), colors.Background);
    }
    const int rowsBottom = rulerHeight + (lastVisibleRow - top + 1) * rowHeight;
    if (rowsBottom < height) {
        const int gutter = layout.ColWidth(THexLayout::GutterCol);
        painter.fillRect(QRect(0, rowsBottom, gutter, height - rowsBottom), colors.OffsetBackground);
        painter.fillRect(QRect(gutter, rowsBottom, width - gutter, height - rowsBottom), colors.Background);
    }

    if (Editor_.DrawGridLines())
        PaintGridLines(painter, firstRow, lastRow, right);
    PaintEdges(painter, rowsBottom - 1);
    PaintFrames(painter);
    PaintCaret(painter);
}
