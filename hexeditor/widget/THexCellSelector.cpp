#include "THexCellSelector.h"

#include "ScopeGuard.h"
#include "TCustomHexEditor.h"

#include <algorithm>

void THexCellSelector::EndSelecting() {
    Selecting_ = false;
    Origin_ = -1;
}

void THexCellSelector::ClearSelection() {
    EndSelecting();
    Editor_.Core().ClearSelection();
}

void THexCellSelector::SelectionMoved(const THexSelection& to) {
    if (to.Empty() && !Extending_)
        EndSelecting();
}

bool THexCellSelector::SelectCell(THexCell target, bool shiftDown, bool leftButtonDown) {
    THexEditorCore& core = Editor_.Core();
    const THexLayout& layout = Editor_.Layout();
    if (target.Row < THexLayout::FirstDataRow || target.Col < THexLayout::FirstHexCol ||
        target.Col >= layout.ColCount())
        return false;
    if (target.Col == layout.SeparatorCol()) {
        if (!leftButtonDown)
            return false;
        target.Col = layout.LastHexCol();
    }

    THexCaret caret = layout.CaretOfCell(target);
    const int length = core.DataLength();
    const bool insert = core.InsertMode();
    const bool exists = caret.Position < length || (insert && caret.Position == length && !caret.LowNibble);
    if (!exists)
        caret = {insert ? length : std::max(length - 1, 0), caret.InCharField, false};
    if (length == 0)
        caret = {0, caret.InCharField, false};

    if (!shiftDown && !leftButtonDown)
        ClearSelection();

    const THexCaret old = core.Caret();
    if (caret == old)
        return true;
    core.SetCaret(caret);
    if (Selecting_) {
        if (Origin_ == -1)
            Origin_ = old.Position;
        ExtendTo(caret.Position);
    } else {
        core.ClearSelection();
    }
    return true;
}

void THexCellSelector::ExtendTo(int target) {
    THexEditorCore& core = Editor_.Core();
    const int unit = core.BytesPerUnit();
    Extending_ = true;
    const TScopeGuard done([this] { Extending_ = false; });
    if (!core.InsertMode()) {
        core.SelectRange(Origin_, target);
    } else if (target > Origin_) {
        core.SelectRange(Origin_, target - unit);
    } else if (target < Origin_) {
        core.SelectRange(Origin_ - unit, target);
    } else {
        core.ClearSelection();
        Origin_ = target;
    }
}
