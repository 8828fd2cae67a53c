#include "THexMouse.h"

#include "EHexEditor.h"
#include "TCustomHexEditor.h"
#include "THexCellSelector.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

THexMouse::THexMouse(TCustomHexEditor& editor) : Editor_(editor) {
    ScrollTimer_.setInterval(50);
    QObject::connect(&ScrollTimer_, &QTimer::timeout, &Editor_, [this] { AutoScroll(); });
}

THexCell THexMouse::CellForPress(const QPoint& point) const {
    THexCell cell = Editor_.CellAt(point);
    const THexLayout& layout = Editor_.Layout();
    if (!Editor_.Core().InsertMode() || cell.Row < THexLayout::FirstDataRow)
        return cell;
    const bool hex = layout.IsHexCol(cell.Col);
    if (!hex && !layout.IsCharCol(cell.Col))
        return cell;
    const QRect rect = Editor_.CellRect(cell);
    if (point.x() < rect.left() + rect.width() / 2)
        return cell;
    if (cell.Col == layout.LastHexCol())
        return {THexLayout::FirstHexCol, cell.Row + 1};
    if (cell.Col == layout.LastCol())
        return {layout.FirstCharCol(), cell.Row + 1};
    return {cell.Col + 1, cell.Row};
}

bool THexMouse::OnSelection(const THexCell& cell) const {
    const THexLayout& layout = Editor_.Layout();
    if (cell.Row < THexLayout::FirstDataRow || !(layout.IsHexCol(cell.Col) || layout.IsCharCol(cell.Col)))
        return false;
    const int position = layout.CaretOfCell(cell).Position;
    return position < Editor_.Core().DataLength() && Editor_.Core().IsSelected(position);
}

void THexMouse::Press(QMouseEvent& event, bool doubleClick) {
    THexCellSelector& selector = Editor_.CellSelector();
    selector.EndSelecting();
    DragPending_ = false;
    DoubleClicked_ = doubleClick;
    const bool left = event.button() == Qt::LeftButton;
    LeftDown_ = left;
    if (Editor_.OnMouseDown)
        Editor_.OnMouseDown(Editor_, event);

    const QPoint point = event.position().toPoint();
    const THexCell plain = Editor_.CellAt(point);
    const bool offsetArea = plain.Col < THexLayout::FirstHexCol || plain.Row < THexLayout::FirstDataRow;
    if (offsetArea || (!doubleClick && OnSelection(plain))) {
        if (left && !offsetArea) {
            DragPending_ = true;
            DragPendingPoint_ = point;
        }
        return;
    }
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const THexCell cell = left ? CellForPress(point) : plain;
    if (left)
        selector.ClearSelection();
    selector.SelectCell(cell, shift, left);
    if (!left)
        return;
    if (doubleClick) {
        const int position = Editor_.Layout().CaretOfCell(plain).Position;
        if (position < Editor_.Core().DataLength())
            Editor_.Core().SelectRange(position, position);
    } else {
        selector.StartSelecting();
    }
}

void THexMouse::Move(QMouseEvent& event) {
    const QPoint point = event.position().toPoint();
    LastPoint_ = point;
    if (event.buttons() == Qt::NoButton) {
        const THexCell cell = Editor_.CellAt(point);
        const bool arrow =
            cell.Col < THexLayout::FirstHexCol || cell.Row < THexLayout::FirstDataRow || OnSelection(cell);
        Editor_.viewport()->setCursor(arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
        return;
    }
    if (DragPending_) {
        if ((point - DragPendingPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            DragPending_ = false;
            Editor_.StartSelectionDrag(DragPendingPoint_);
        }
        return;
    }
    if (!(event.buttons() & Qt::LeftButton) || !Editor_.CellSelector().Selecting())
        return;
    ExtendTo(point);
    const QRect area = Editor_.viewport()->rect();
    if (area.contains(point) && point.y() >= Editor_.Layout().RulerHeight())
        ScrollTimer_.stop();
    else if (!ScrollTimer_.isActive())
        ScrollTimer_.start();
}

// Extends the selection to the cell nearest the point within the visible rows and columns.
void THexMouse::ExtendTo(const QPoint& point) {
    const QRect area = Editor_.viewport()->rect();
    const int rulerHeight = Editor_.Layout().RulerHeight();
    const QPoint inside(std::clamp(point.x(), Editor_.Layout().FixedWidth(), std::max(area.right(), 0)),
                        std::clamp(point.y(), rulerHeight, std::max(area.bottom(), rulerHeight)));
    THexCell cell = CellForPress(inside);
    cell.Row = std::min(cell.Row, Editor_.RowCount() - 1);
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    Editor_.CellSelector().SelectCell(cell, shift, true);
}

void THexMouse::AutoScroll() {
    if (!LeftDown_ || !Editor_.CellSelector().Selecting()) {
        ScrollTimer_.stop();
        return;
    }
    const QRect area = Editor_.viewport()->rect();
    if (LastPoint_.y() < Editor_.Layout().RulerHeight())
        Editor_.SetTopRow(Editor_.TopRow() - 1);
    else if (LastPoint_.y() > area.bottom())
        Editor_.SetTopRow(Editor_.TopRow() + 1);
    if (LastPoint_.x() < Editor_.Layout().FixedWidth())
        Editor_.SetLeftCol(Editor_.LeftCol() - 1);
    else if (LastPoint_.x() > area.right())
        Editor_.SetLeftCol(Editor_.LeftCol() + 1);
    ExtendTo(LastPoint_);
}

void THexMouse::Release(QMouseEvent& event) {
    ScrollTimer_.stop();
    if (event.button() == Qt::LeftButton)
        LeftDown_ = false;
    if (DragPending_) {
        DragPending_ = false;
        THexCellSelector& selector = Editor_.CellSelector();
        selector.ClearSelection();
        selector.SelectCell(Editor_.CellAt(event.position().toPoint()), false, false);
    }
    // A mouse selection ends with the button; the selection stays.
    if (event.button() == Qt::LeftButton)
        Editor_.CellSelector().EndSelecting();
    DoubleClicked_ = false;
    Editor_.SetDropMarker(-1, false);
}

void THexMouse::Wheel(QWheelEvent& event) {
    WheelRemainder_ += event.angleDelta().y();
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    while (WheelRemainder_ >= 120 || WheelRemainder_ <= -120) {
        const bool down = WheelRemainder_ < 0;
        WheelRemainder_ += down ? 120 : -120;
        WheelStep(down, modifiers);
    }
    event.accept();
}

void THexMouse::WheelStep(bool down, Qt::KeyboardModifiers modifiers) {
    const int visible = Editor_.VisibleRowCount();
    if (modifiers == Qt::NoModifier) {
        const int top = Editor_.TopRow();
        Editor_.SetTopRow(down ? std::min(std::max(2, Editor_.RowCount() - visible), top + visible - 1)
                               : std::max(2, top - visible + 1));
        return;
    }
    const auto& handler = down ? Editor_.OnMouseWheelDown : Editor_.OnMouseWheelUp;
    if (handler && handler(Editor_, modifiers))
        return;
    if (Editor_.ZoomOnWheel() && modifiers == Qt::ControlModifier) {
        const int bytesPerRow = Editor_.BytesPerRow() + (down ? -1 : 1);
        try {
            if (bytesPerRow >= 1 && bytesPerRow <= 256)
                Editor_.SetBytesPerRow(bytesPerRow);
        } catch (const EHexEditor&) {
            // An odd row in unicode mode: the zoom stays where it is.
        }
        return;
    }
    if (Editor_.ZoomOnWheel() && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        QFont font = Editor_.font();
        const int size = font.pointSize();
        if (size <= 0)
            return;
        if (!down)
            font.setPointSize(size + 1);
        else if (size >= 3)
            font.setPointSize(size - 1);
        Editor_.setFont(font);
        return;
    }
    THexCell cell = Editor_.CaretCell();
    cell.Row = std::clamp(cell.Row + (down ? 1 : -1), static_cast<int>(THexLayout::FirstDataRow),
                          Editor_.RowCount() - 1);
    Editor_.CellSelector().SelectCell(cell, modifiers & Qt::ShiftModifier, false);
}
