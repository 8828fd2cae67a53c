#pragma once

#include "THexLayout.h"

#include <QPoint>
#include <QTimer>

class QMouseEvent;
class QWheelEvent;
class TCustomHexEditor;

// Mouse and wheel: a press moves the caret (a left press starts a selection that dragging extends,
// scrolling while the pointer is outside the rows), a press on the selection waits for the release
// (or for a drag), a double click selects one byte, the wheel scrolls by pages or zooms.
class THexMouse {
public:
    explicit THexMouse(TCustomHexEditor& editor);

    void Press(QMouseEvent& event, bool doubleClick);
    void Move(QMouseEvent& event);
    void Release(QMouseEvent& event);
    void Wheel(QWheelEvent& event);

    // The cell a left press at `point` means: in insert mode the right half of a cell is the gap
    // before the next one.
    [[nodiscard]] THexCell CellForPress(const QPoint& point) const;
    [[nodiscard]] bool OnSelection(const THexCell& cell) const;

private:
    void ExtendTo(const QPoint& point);
    void AutoScroll();
    void WheelStep(bool down, Qt::KeyboardModifiers modifiers);

    TCustomHexEditor& Editor_;
    QTimer ScrollTimer_;
    QPoint LastPoint_;
    QPoint DragPendingPoint_;
    bool DragPending_ = false;
    bool DoubleClicked_ = false;
    bool LeftDown_ = false;
    int WheelRemainder_ = 0;
};
