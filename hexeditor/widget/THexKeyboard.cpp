/*
 * Turns key presses into caret moves, edits, bookmarks and clipboard or undo commands on the
 * editor's core, and passes other keys to THexTyping as text. KeyPress first offers the key to the
 * editor's OnKeyDown handler, then tries HandleKey, and only types the key's text when neither
 * consumed it and no Ctrl, Alt or Meta is held. Every move builds a caret (position, field,
 * nibble) or a cell and goes through Go and GoCell to the cell selector, whose Shift flag extends
 * the selection. The keyboard owns its THexTyping, which is built with a reference back to this
 * keyboard.
 */
#include "THexKeyboard.h"

#include "TCustomHexEditor.h"
#include "THexCellSelector.h"
#include "THexTyping.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Lone modifier and lock keys must not clear the selection in KeyPress, so that Shift can be
// pressed before an arrow key to extend it.
bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The digit of a digit-row key, also when Shift turned it into a symbol (Ctrl+Shift+3 arrives as '#' on
// many layouts): by the symbols of the US layout and, on X11, by the key's position.
int DigitOf(int key, const QKeyEvent& event) {
    // Unshifted digit keys map directly, e.g. Qt::Key_7 gives 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // Indexed by digit: '@' is at index 2 and ')' at index 0, matching the US layout's Shift+2 and
    // Shift+0.
    static constexpr int ShiftedDigits[10] = {
        Qt::Key_ParenRight, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    // On X11 the scan codes 10 to 19 are the digit row 1..9, 0, whatever the layout: code 10 gives
    // (10 - 9) % 10 = 1 and code 19 gives 10 % 10 = 0.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const quint32 code = event.nativeScanCode();
        if (code >= 10 && code <= 19)
            return static_cast<int>(code - 9) % 10;
    }
    const auto* found = std::find(std::begin(ShiftedDigits), std::end(ShiftedDigits), key);
    // -1 tells HandleKey that the key is no digit, so it falls through to the letter shortcuts.
    return found == std::end(ShiftedDigits) ? -1 : static_cast<int>(found - std::begin(ShiftedDigits));
}

} // namespace

THexKeyboard::THexKeyboard(TCustomHexEditor& editor)
    : Editor_(editor), Typing_(std::make_unique<THexTyping>(editor, *this)) {}

THexKeyboard::~THexKeyboard() = default;

void THexKeyboard::KeyPress(QKeyEvent& event) {
    int key = event.key();
    // Only Shift, Ctrl, Alt and Meta count; the keypad and group-switch bits are dropped, so
    // keypad keys are treated like their main-keyboard twins.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (Editor_.OnKeyDown)
        Editor_.OnKeyDown(Editor_, key, modifiers);
    // A key of 0 after the OnKeyDown handler ends all handling of this press.
    if (key == 0)
        return;
    // In overwrite mode a plain key drops the selection before it acts; in insert mode the
    // selection is kept so Delete, Backspace and typing can act on it.
    if (modifiers == Qt::NoModifier && !IsModifierKey(key) && !Editor_.Core().InsertMode())
        Editor_.CellSelector().ClearSelection();
    if (HandleKey(key, modifiers, event))
        return;
    // Unhandled Ctrl, Alt or Meta combinations produce no text, so e.g. Ctrl+Q never types a 'q'.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    CommitText(event.text());
}

void THexKeyboard::CommitText(const QString& text) {
    for (const QChar ch : text)
        Typing_->Type(ch.unicode());
}

bool THexKeyboard::HandleKey(int key, Qt::KeyboardModifiers modifiers, const QKeyEvent& event) {
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Alt and Meta combinations are left to the caller, which then ignores them.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    THexEditorCore& core = Editor_.Core();
    const THexCaret caret = core.Caret();
    const THexLayout& layout = Editor_.Layout();
    switch (key) {
    case Qt::Key_Left:
        if (ctrl)
            GoCell({THexLayout::FirstHexCol, Editor_.CaretCell().Row}, shift);
        else
            MoveLeft(shift);
        return true;
    case Qt::Key_Right:
        if (ctrl)
            GoCell({layout.LastCol(), Editor_.CaretCell().Row}, shift);
        else
            MoveRight(shift);
        return true;
    case Qt::Key_Up:
    // Ctrl+Up and Ctrl+Down are consumed without moving.
    case Qt::Key_Down:
        if (!ctrl)
            MoveRows(key == Qt::Key_Up ? -1 : 1, shift);
        return true;
    case Qt::Key_PageUp:
        PageUp(ctrl, shift);
        return true;
    case Qt::Key_PageDown:
        PageDown(ctrl, shift);
        return true;
    case Qt::Key_Home:
        Home(ctrl, shift);
        return true;
    case Qt::Key_End:
        End(ctrl, shift);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab switches between the hex and character fields at the same byte, landing on the high
        // nibble.
        Go({caret.Position, !caret.InCharField, false}, shift);
        return true;
    case Qt::Key_Insert:
        if (modifiers == Qt::NoModifier)
            core.SetInsertMode(!core.InsertMode());
        return true;
    case Qt::Key_Delete:
        Delete(ctrl);
        return true;
    case Qt::Key_Backspace:
        // Ctrl+Backspace is consumed and does nothing.
        if (!ctrl)
            Backspace(shift);
        return true;
    case Qt::Key_Shift:
        // Pressing Shift alone starts selecting from the current caret, before any arrow key
        // arrives.
        Editor_.CellSelector().StartSelecting();
        return true;
    default:
        break;
    }
    if (!ctrl)
        return false;
    // Ctrl+digit jumps to that bookmark; Ctrl+Shift+digit toggles it at the caret.
    if (const int digit = DigitOf(key, event); digit >= 0) {
        Bookmark(digit, shift);
        return true;
    }
    switch (key) {
    case Qt::Key_T:
        Go({caret.Position, !caret.InCharField, false}, shift);
        return true;
    case Qt::Key_A:
        core.SelectAll();
        return true;
    case Qt::Key_C:
        if (core.SelectionAvailable())
            Editor_.CopySelection();
        return true;
    case Qt::Key_V:
        if (Editor_.PasteAvailable())
            Editor_.PasteFromClipboard();
        return true;
    case Qt::Key_X:
        if (core.SelectionAvailable() && !core.ReadOnlyView() && !core.NoSizeChange())
            Editor_.CutSelection();
        return true;
    case Qt::Key_Z:
        // Ctrl+Shift+Z redoes, plain Ctrl+Z undoes; each runs only when there is something to redo
        // or undo.
        if (shift && core.RedoAvailable())
            core.RedoLast();
        else if (!shift && core.UndoAvailable())
            core.UndoLast();
        return true;
    default:
        return false;
    }
}

// --- Moves ---

int THexKeyboard::LastCaretPosition() const {
    const THexEditorCore& core = Editor_.Core();
    // Insert mode allows the caret one past the last byte, for appending: with 10 bytes the last
    // position is 10 in insert mode and 9 in overwrite mode; empty data gives 0 either way.
    return core.InsertMode() ? core.DataLength() : std::max(core.DataLength() - 1, 0);
}

void THexKeyboard::Go(const THexCaret& caret, bool shiftDown) {
    // Positions are turned into grid cells by the layout, because the selector works on cells.
    GoCell(Editor_.Layout().CellOfCaret(caret), shiftDown);
}

void THexKeyboard::GoCell(const THexCell& cell, bool shiftDown) {
    // The third argument is passed as false on every keyboard move.
    Editor_.CellSelector().SelectCell(cell, shiftDown, false);
}

void THexKeyboard::MoveLeft(bool shiftDown) {
    const THexEditorCore& core = Editor_.Core();
    const THexCaret caret = core.Caret();
    const int p = caret.Position;
    const int unit = core.BytesPerUnit();
    const bool selecting = Editor_.CellSelector().Selecting();
    if (!caret.InCharField) {
        // While selecting, the hex field moves to the start of the previous unit: with p = 5 and a
        // unit of 2, max(3, 0) / 2 * 2 gives 2.
        if (selecting)
            Go({std::max(p - unit, 0) / unit * unit, false, false}, shiftDown);
        else if (caret.LowNibble)
            Go({p, false, false}, shiftDown);
        else if (p > 0)
            Go({p - 1, false, true}, shiftDown);
        return;
    }
    // The character field steps a whole unit when selecting or showing Unicode characters,
    // otherwise one byte, never below position 0.
    const int step = selecting || core.UnicodeChars() ? unit : 1;
    Go({std::max(p - step, 0), true, false}, shiftDown);
}

void THexKeyboard::MoveRight(bool shiftDown) {
    const THexEditorCore& core = Editor_.Core();
    const THexCaret caret = core.Caret();
    const int p = caret.Position;
    const int unit = core.BytesPerUnit();
    const int length = core.DataLength();
    const bool selecting = Editor_.CellSelector().Selecting();
    THexCaret target{0, caret.InCharField, false};
    if (!caret.InCharField && !selecting) {
        if (!caret.LowNibble) {
            // The high nibble at or past the data end is the append cell and has no low nibble to
            // move to.
            if (p >= length)
                return;
            target = {p, false, true};
        } else {
            if (p + 1 > LastCaretPosition() || p + 1 > length)
                return;
            target = {p + 1, false, false};
        }
    } else if (!caret.InCharField) {
        // While selecting, the caret jumps to the next unit start: p = 3 with a unit of 2 gives 4.
        target.Position = (p + unit) / unit * unit;
    } else {
        target.Position = p + (selecting || core.UnicodeChars() ? unit : 1);
    }
    // Targets past the last allowed position are clamped to it, on the high nibble.
    if (target.Position > LastCaretPosition())
        target = {LastCaretPosition(), target.InCharField, false};
    Go(target, shiftDown);
}

void THexKeyboard::MoveRows(int rows, bool shiftDown) {
    THexCell cell = Editor_.CaretCell();
    cell.Row =
        std::clamp(cell.Row + rows, static_cast<int>(THexLayout::FirstDataRow), Editor_.RowCount() - 1);
    GoCell(cell, shiftDown);
}

void THexKeyboard::PageUp(bool ctrl, bool shiftDown) {
    THexCell cell = Editor_.CaretCell();
    if (ctrl) {
        cell.Row = Editor_.TopRow();
    } else {
        // A page is one row less than the visible rows, but at least 1: with 20 visible rows the
        // view and caret both move 19 rows.
        const int step = std::max(Editor_.VisibleRowCount() - 1, 1);
        Editor_.SetTopRow(std::max(Editor_.TopRow() - step, static_cast<int>(THexLayout::FirstDataRow)));
        cell.Row = std::max(cell.Row - step, static_cast<int>(THexLayout::FirstDataRow));
    }
    GoCell(cell, shiftDown);
}

void THexKeyboard::PageDown(bool ctrl, bool shiftDown) {
    THexCell cell = Editor_.CaretCell();
    const int lastRow = Editor_.RowCount() - 1;
    const int visible = Editor_.VisibleRowCount();
    if (ctrl) {
        // Ctrl+PageDown goes to the last visible row, or to the last row when the view reaches
        // past the data.
        cell.Row = std::min(Editor_.TopRow() + visible - 1, lastRow);
    } else {
        const int step = std::max(visible - 1, 1);
        // The top row may not go so far that the last page is partly empty, nor above the first
        // data row.
        const int maxTop = std::max(static_cast<int>(THexLayout::FirstDataRow), Editor_.RowCount() - visible);
        Editor_.SetTopRow(std::min(Editor_.TopRow() + step, maxTop));
        cell.Row = std::min(cell.Row + step, lastRow);
    }
    GoCell(cell, shiftDown);
}

void THexKeyboard::Home(bool ctrl, bool shiftDown) {
    const THexCaret caret = Editor_.Core().Caret();
    // The row start is the position rounded down to a multiple of BytesPerRow: p = 37 with 16
    // bytes per row gives 32.
    const int rowStart = ctrl ? 0 : caret.Position / Editor_.BytesPerRow() * Editor_.BytesPerRow();
    Go({rowStart, caret.InCharField, false}, shiftDown);
}

void THexKeyboard::End(bool ctrl, bool shiftDown) {
    const THexCaret caret = Editor_.Core().Caret();
    const int bytesPerRow = Editor_.BytesPerRow();
    // Without Ctrl the target is the row's last byte: p = 37 and 16 bytes per row give 47, then
    // clamped to the last caret position.
    int target = ctrl ? LastCaretPosition() : caret.Position / bytesPerRow * bytesPerRow + bytesPerRow - 1;
    target = std::min(target, LastCaretPosition());
    const bool endCell = target >= Editor_.Core().DataLength();
    // In the hex field End lands on the low nibble, except on the append cell past the data, which
    // has only a high nibble.
    Go({target, caret.InCharField, !caret.InCharField && !endCell}, shiftDown);
}

// --- Deleting ---

void THexKeyboard::Backspace(bool shiftDown) {
    THexEditorCore& core = Editor_.Core();
    // Where nothing may be removed, Backspace only moves left like the Left key.
    if (core.ReadOnlyView() || !core.InsertMode()) {
        MoveLeft(shiftDown);
        return;
    }
    if (core.SelectionAvailable()) {
        core.DeleteSelectedBytes();
        return;
    }
    const int p = core.Caret().Position;
    const int length = core.DataLength();
    const int unit = core.BytesPerUnit();
    if (p == 0)
        return;
    // At the end of data whose length is not a whole number of units, only the last byte goes:
    // length 7 with a unit of 2 deletes byte 6.
    if (p >= length && length % unit != 0) {
        core.DeleteBytes(length - 1, 1);
        return;
    }
    // Otherwise the whole unit before the caret's unit is deleted: p = 5 with a unit of 2 gives
    // end = 4 and deletes bytes 2 and 3; inside the first unit nothing is deleted.
    const int end = p / unit * unit;
    if (end == 0)
        return;
    core.DeleteBytes(end - unit, unit);
}

void THexKeyboard::Delete(bool ctrl) {
    THexEditorCore& core = Editor_.Core();
    // In overwrite mode Delete needs Ctrl; a read-only view never deletes.
    if (core.ReadOnlyView() || (!core.InsertMode() && !ctrl))
        return;
    if (core.SelectionAvailable()) {
        core.DeleteSelectedBytes();
        return;
    }
    const int unit = core.BytesPerUnit();
    const int start = core.Caret().Position / unit * unit;
    // The unit holding the caret is deleted, cut short at the data end: length 7, unit 2 and p = 6
    // delete one byte at 6.
    const int count = std::min(unit, core.DataLength() - start);
    if (count > 0)
        core.DeleteBytes(start, count);
}

void THexKeyboard::Bookmark(int digit, bool toggle) {
    THexEditorCore& core = Editor_.Core();
    if (toggle) {
        core.ToggleBookmark(digit, core.Caret().Position, core.Caret().InCharField);
    } else {
        // Any Shift selection is ended before the jump.
        Editor_.CellSelector().EndSelecting();
        core.GotoBookmark(digit);
    }
}
