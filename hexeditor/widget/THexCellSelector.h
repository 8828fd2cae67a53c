#pragma once

#include "THexLayout.h"

class TCustomHexEditor;

// The rule every caret move of the keyboard and the mouse goes through, and the state of a selection
// being extended: the selecting flag (set by Shift and by a left press in the data) and the origin the
// selection grows from.
class THexCellSelector {
public:
    explicit THexCellSelector(TCustomHexEditor& editor) : Editor_(editor) {}

    [[nodiscard]] bool Selecting() const { return Selecting_; }
    void StartSelecting() { Selecting_ = true; }
    // Ends a selection being extended; the selection itself stays.
    void EndSelecting();
    [[nodiscard]] int Origin() const { return Origin_; }
    // Clears the selection as the input does: it also ends selecting.
    void ClearSelection();

    // Moves the caret to `target`. A separator cell is refused, or taken as the row's last hex cell while
    // the left button is down; a cell beyond the data becomes the last cell that exists in its field.
    // Without Shift or the left button the selection is cleared; with the selecting flag it is extended
    // from the origin. Returns false when the cell was refused.
    bool SelectCell(THexCell target, bool shiftDown, bool leftButtonDown);

    // The model's selection changed; a cleared selection ends selecting unless this rule cleared it.
    void SelectionMoved(const THexSelection& to);

private:
    void ExtendTo(int target);

    TCustomHexEditor& Editor_;
    bool Selecting_ = false;
    bool Extending_ = false;
    int Origin_ = -1;
};
