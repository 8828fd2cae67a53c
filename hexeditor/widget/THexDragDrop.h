#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

class QDrag;
class QDragMoveEvent;
class QDropEvent;
class THexEditorEx;

// Dragging the selection out of the editor and dropping data onto it (with OleDragDrop). A drag that
// ends in this same editor moves or copies the bytes there; a move is undone in one step.
class THexDragDrop {
public:
    explicit THexDragDrop(THexEditorEx& editor);

    // Runs a drag of the selection; false when dragging is off or there is nothing selected.
    bool StartDrag();
    void Enter(QDragMoveEvent& event);
    void Move(QDragMoveEvent& event);
    void Leave();
    void Drop(QDropEvent& event);
    // A drag started in this editor is running.
    [[nodiscard]] bool Dragging() const { return Dragging_; }

    // For tests: runs instead of the system's drag loop and returns the action the drop took. The hook
    // plays the target's part, for example by sending drag and drop events to the editor.
    static std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)> DragLoop;

private:
    // The action a drop at the event's point would take; IgnoreAction when it is refused.
    [[nodiscard]] Qt::DropAction ActionFor(const QDropEvent& event) const;
    void TrackPointer(QDragMoveEvent& event);
    void PlaceMarker(const QPoint& point);
    void ScrollNear(const QPoint& point);

    THexEditorEx& Editor_;
    bool Dragging_ = false;
    bool MovedInside_ = false;
};
