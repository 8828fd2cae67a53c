#pragma once

#include "THexTypes.h"

#include <Qt>

#include <memory>

class QKeyEvent;
class TCustomHexEditor;
class THexTyping;
struct THexCell;

// The editor's key table: caret movement (extending the selection while Shift is held), switching
// fields, insert mode, deleting, bookmarks and the Ctrl shortcuts. Keys the table does not take are
// typed as characters.
class THexKeyboard {
public:
    explicit THexKeyboard(TCustomHexEditor& editor);
    ~THexKeyboard();
    THexKeyboard(const THexKeyboard&) = delete;
    THexKeyboard& operator=(const THexKeyboard&) = delete;

    void KeyPress(QKeyEvent& event);
    // Text an input method committed: typed character by character, as key text is.
    void CommitText(const QString& text);
    // One cell or unit to the right, as the Right key moves; typing advances the same way.
    void MoveRight(bool shiftDown);

private:
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, const QKeyEvent& event);
    void MoveLeft(bool shiftDown);
    void MoveRows(int rows, bool shiftDown);
    void PageUp(bool ctrl, bool shiftDown);
    void PageDown(bool ctrl, bool shiftDown);
    void Home(bool ctrl, bool shiftDown);
    void End(bool ctrl, bool shiftDown);
    void Backspace(bool shiftDown);
    void Delete(bool ctrl);
    void Bookmark(int digit, bool toggle);
    void Go(const THexCaret& caret, bool shiftDown);
    void GoCell(const THexCell& cell, bool shiftDown);
    [[nodiscard]] int LastCaretPosition() const;

    TCustomHexEditor& Editor_;
    std::unique_ptr<THexTyping> Typing_;
};
