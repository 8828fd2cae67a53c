#include "THexDragDrop.h"

#include "HexClipEdits.h"
#include "ScopeGuard.h"
#include "THexClipboard.h"
#include "THexEditorEx.h"
#include "THexMimeData.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>

#include <algorithm>

std::function<Qt::DropAction(QDrag&, Qt::DropActions)> THexDragDrop::DragLoop;

THexDragDrop::THexDragDrop(THexEditorEx& editor) : Editor_(editor) {}

bool THexDragDrop::StartDrag() {
    THexEditorCore& core = Editor_.Core();
    if (!Editor_.OleDragDrop() || !core.SelectionAvailable())
        return false;
    QPointer<QDrag> drag = new QDrag(&Editor_);
    drag->setMimeData(Editor_.Clipboard().MakeMimeData().release());
    const Qt::DropActions allowed =
        core.ReadOnlyView() ? Qt::DropActions(Qt::CopyAction) : Qt::CopyAction | Qt::MoveAction;
    Dragging_ = true;
    MovedInside_ = false;
    const TScopeGuard done([this, &drag] {
        Dragging_ = false;
        Editor_.SetDropMarker(-1, false);
        if (drag)
            drag->deleteLater();
    });
    // Another program only moves what the user asks it to move: copy is what a plain drop does.
    const Qt::DropAction result = DragLoop ? DragLoop(*drag, allowed) : drag->exec(allowed, Qt::CopyAction);
    if (result == Qt::MoveAction && !MovedInside_ && core.SelectionAvailable())
        core.DeleteSelectedBytes();
    return true;
}

Qt::DropAction THexDragDrop::ActionFor(const QDropEvent& event) const {
    const THexEditorCore& core = Editor_.Core();
    if (core.ReadOnlyView())
        return Qt::IgnoreAction;
    const std::vector<THexClipFormat> accepted = Editor_.Clipboard().AcceptedFormats(event.mimeData());
    if (accepted.empty())
        return Qt::IgnoreAction;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    Qt::DropAction action;
    if (Dragging_) {
        action = (modifiers & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
    } else {
        action = (modifiers & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction;
        if (action == Qt::MoveAction && accepted.front().Kind == THexClipFormatKind::FileList)
            action = Qt::LinkAction;
    }
    if (event.possibleActions() & action)
        return action;
    return (event.possibleActions() & Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
}

void THexDragDrop::Enter(QDragMoveEvent& event) {
    TrackPointer(event);
}

void THexDragDrop::Move(QDragMoveEvent& event) {
    TrackPointer(event);
}

void THexDragDrop::TrackPointer(QDragMoveEvent& event) {
    const Qt::DropAction action = ActionFor(event);
    if (action == Qt::IgnoreAction) {
        Editor_.SetDropMarker(-1, false);
        event.ignore();
        return;
    }
    const QPoint point = event.position().toPoint();
    ScrollNear(point);
    PlaceMarker(point);
    event.setDropAction(action);
    event.accept();
}

void THexDragDrop::Leave() {
    Editor_.SetDropMarker(-1, false);
}

// The marker stands before the byte under the pointer, in the field the pointer is over.
void THexDragDrop::PlaceMarker(const QPoint& point) {
    const THexLayout& layout = Editor_.Layout();
    THexCell cell = Editor_.CellAt(point);
    cell.Row = std::clamp(cell.Row, static_cast<int>(THexLayout::FirstDataRow), Editor_.RowCount() - 1);
    if (cell.Col < THexLayout::FirstHexCol)
        cell.Col = THexLayout::FirstHexCol;
    else if (cell.Col == layout.SeparatorCol())
        cell.Col = layout.LastHexCol();
    const bool inCharField = layout.IsCharCol(cell.Col);
    const int position = DropTargetPosition(Editor_.Core(), layout.CaretOfCell(cell).Position);
    Editor_.SetDropMarker(position, inCharField);
}

// On the first visible row or column, or beyond the last visible ones, the view scrolls by one.
void THexDragDrop::ScrollNear(const QPoint& point) {
    const THexLayout& layout = Editor_.Layout();
    const int rowsTop = layout.RulerHeight();
    const int rowHeight = std::max(layout.RowHeight(), 1);
    if (point.y() < rowsTop + rowHeight)
        Editor_.SetTopRow(Editor_.TopRow() - 1);
    else if (point.y() >= rowsTop + Editor_.VisibleRowCount() * rowHeight)
        Editor_.SetTopRow(Editor_.TopRow() + 1);
    const int fixed = layout.FixedWidth();
    if (point.x() >= fixed && point.x() < fixed + layout.ColWidth(Editor_.LeftCol()))
        Editor_.SetLeftCol(Editor_.LeftCol() - 1);
    else if (point.x() >= Editor_.viewport()->width())
        Editor_.SetLeftCol(Editor_.LeftCol() + 1);
}

void THexDragDrop::Drop(QDropEvent& event) {
    const TScopeGuard hide([this] { Editor_.SetDropMarker(-1, false); });
    const Qt::DropAction action = ActionFor(event);
    const int position = Editor_.DropMarkerPosition();
    if (action == Qt::IgnoreAction || position < 0) {
        event.ignore();
        return;
    }
    try {
        const std::optional<std::vector<uint8_t>> data =
            Editor_.Clipboard().TakeData(*event.mimeData(), true, action == Qt::LinkAction, true);
        if (!data || data->empty()) {
            event.ignore();
            return;
        }
        const bool moveInside = Dragging_ && action == Qt::MoveAction;
        MovedInside_ = moveInside;
        DropBytes(Editor_.Core(), *data, position, moveInside);
        event.setDropAction(action);
        event.accept();
    } catch (const std::exception& error) {
        event.ignore();
        Editor_.ReportInputError(error);
    }
}
