// The editor's grid geometry: where cells are on the viewport, which cell a point hits, and scrolling.
#include "TCustomHexEditor.h"

#include <QScrollBar>

#include <algorithm>

int TCustomHexEditor::VisibleRowCount() const {
    const int height = viewport()->height() - Layout_.RulerHeight();
    return std::max(height / std::max(Layout_.RowHeight(), 1), 1);
}

int TCustomHexEditor::MaxTopRow() const {
    return std::max(THexLayout::FirstDataRow, RowCount() - VisibleRowCount());
}

int TCustomHexEditor::MaxLeftCol() const {
    const int room = viewport()->width() - Layout_.FixedWidth();
    int col = Layout_.LastCol();
    int used = Layout_.ColWidth(col);
    while (col > THexLayout::FirstHexCol && used + Layout_.ColWidth(col - 1) <= room) {
        --col;
        used += Layout_.ColWidth(col);
    }
    return col;
}

void TCustomHexEditor::UpdateScrollBars() {
    ScrollingFromCode_ = true;
    const int visible = VisibleRowCount();
    verticalScrollBar()->setRange(0, MaxTopRow() - THexLayout::FirstDataRow);
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, MaxLeftCol() - THexLayout::FirstHexCol);
    horizontalScrollBar()->setPageStep(
        std::max(1, (viewport()->width() - Layout_.FixedWidth()) / std::max(Layout_.CharWidth() * 3, 1)));
    ScrollingFromCode_ = false;
    TopRow_ = std::clamp(TopRow_, static_cast<int>(THexLayout::FirstDataRow), MaxTopRow());
    LeftCol_ = std::clamp(LeftCol_, static_cast<int>(THexLayout::FirstHexCol), MaxLeftCol());
    ScrollingFromCode_ = true;
    verticalScrollBar()->setValue(TopRow_ - THexLayout::FirstDataRow);
    horizontalScrollBar()->setValue(LeftCol_ - THexLayout::FirstHexCol);
    ScrollingFromCode_ = false;
}

void TCustomHexEditor::SetTopRow(int row) {
    row = std::clamp(row, static_cast<int>(THexLayout::FirstDataRow), MaxTopRow());
    if (row == TopRow_)
        return;
    verticalScrollBar()->setValue(row - THexLayout::FirstDataRow);
}

void TCustomHexEditor::SetLeftCol(int col) {
    col = std::clamp(col, static_cast<int>(THexLayout::FirstHexCol), MaxLeftCol());
    if (col == LeftCol_)
        return;
    horizontalScrollBar()->setValue(col - THexLayout::FirstHexCol);
}

void TCustomHexEditor::scrollContentsBy(int, int) {
    const int top = verticalScrollBar()->value() + THexLayout::FirstDataRow;
    const int left = horizontalScrollBar()->value() + THexLayout::FirstHexCol;
    if (ScrollingFromCode_ || (top == TopRow_ && left == LeftCol_))
        return;
    TopRow_ = top;
    LeftCol_ = left;
    Repaint();
    RestartCaretBlink();
    if (OnTopLeftChanged)
        OnTopLeftChanged(*this);
    emit topLeftChanged();
}

void TCustomHexEditor::ScrollIntoView(const THexCell& cell) {
    if (cell.Row >= THexLayout::FirstDataRow) {
        const int visible = VisibleRowCount();
        if (cell.Row < TopRow_)
            SetTopRow(cell.Row);
        else if (cell.Row > TopRow_ + visible - 1)
            SetTopRow(cell.Row - visible + 1);
    }
    if (cell.Col >= THexLayout::FirstHexCol && cell.Col < Layout_.ColCount()) {
        if (cell.Col < LeftCol_) {
            SetLeftCol(cell.Col);
        } else {
            const int room = viewport()->width() - Layout_.FixedWidth();
            int left = LeftCol_;
            while (left < cell.Col && Layout_.ColLeft(cell.Col + 1) - Layout_.ColLeft(left) > room)
                ++left;
            SetLeftCol(left);
        }
    }
}

QRect TCustomHexEditor::CellRect(const THexCell& cell) const {
    if (cell.Col < 0 || cell.Col >= Layout_.ColCount() || cell.Row < 0)
        return {};
    int x = Layout_.ColLeft(cell.Col);
    if (cell.Col >= THexLayout::FirstHexCol) {
        if (cell.Col < LeftCol_)
            return {};
        x += Layout_.FixedWidth() - Layout_.ColLeft(LeftCol_);
    }
    if (cell.Row == 0)
        return {x, 0, Layout_.ColWidth(cell.Col), Layout_.RulerHeight()};
    if (cell.Row == 1)
        return {x, Layout_.RulerHeight(), Layout_.ColWidth(cell.Col), 0};
    const int y = Layout_.RulerHeight() + (cell.Row - TopRow_) * Layout_.RowHeight();
    return {x, y, Layout_.ColWidth(cell.Col), Layout_.RowHeight()};
}

THexCell TCustomHexEditor::CellAt(const QPoint& point) const {
    THexCell cell;
    if (point.x() < Layout_.ColWidth(THexLayout::GutterCol))
        cell.Col = THexLayout::GutterCol;
    else if (point.x() < Layout_.FixedWidth())
        cell.Col = THexLayout::SpacerCol;
    else
        cell.Col = Layout_.ColAtX(point.x() - Layout_.FixedWidth() + Layout_.ColLeft(LeftCol_));
    if (point.y() < Layout_.RulerHeight())
        cell.Row = 0;
    else
        cell.Row = TopRow_ + (point.y() - Layout_.RulerHeight()) / std::max(Layout_.RowHeight(), 1);
    return cell;
}

QRect TCustomHexEditor::CaretRect() const {
    const QRect cell = CellRect(CaretCell());
    if (cell.isEmpty() || cell.bottom() < Layout_.RulerHeight())
        return {};
    const int w = Layout_.CharWidth();
    const int h = Layout_.RowHeight();
    switch (EffectiveCaretKind()) {
    case THexCaretKind::ckLeft:
        return {cell.left(), cell.top(), 2, h - 2};
    case THexCaretKind::ckBottom:
        return {cell.left(), cell.top() + h - 4, w, 2};
    default:
        return {cell.left(), cell.top(), w, h - 2};
    }
}
