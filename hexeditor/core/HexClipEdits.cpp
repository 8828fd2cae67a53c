/*
 * Carries out pastes and drops on a THexEditorCore by choosing replace, insert, append or an
 * overwrite set up by selecting a range, all through the core's undoable edit calls.
 * THexFixedLengthLift lets a move delete and reinsert even when the length is fixed, and restores
 * the flag on scope exit.
 */
#include "HexClipEdits.h"

#include "EHexEditor.h"
#include "THexEditorCore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* sPasteDescription = "Paste from clipboard";
constexpr const char* sDropDescription = "Data dropped";
constexpr const char* sMoveDescription = "Data moved";

[[nodiscard]] int Count(const std::vector<uint8_t>& data) {
    if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw EHexEditor(hexdetail::sOutOfBounds);
    return static_cast<int>(data.size());
}

void MoveSelection(THexEditorCore& core, const std::vector<uint8_t>& data, int position) {
    const THexFixedLengthLift lift(core);
    // Deleting the selection first shifts later positions back: a selection 2..5 (length 4) and
    // target 10 give 6.
    if (core.SelectionLow() < position)
        position -= core.SelectionLength();
    core.BeginChangeGroup();
    try {
        core.DeleteSelectedBytes();
        // A target at or past the new end goes to AppendBytes instead of InsertBytes.
        if (position >= core.DataLength())
            core.AppendBytes(data.data(), Count(data), true, sDropDescription);
        else
            core.InsertBytes(data.data(), Count(data), position, true, sDropDescription);
    } catch (...) {
        // The group is closed on failure too, so the core is not left with an open group when the
        // error is rethrown.
        core.EndChangeGroup(sMoveDescription);
        throw;
    }
    core.EndChangeGroup(sMoveDescription);
}

} // namespace

THexFixedLengthLift::THexFixedLengthLift(THexEditorCore& core)
    : Core_(core), Saved_(core.FixedLengthLifted()) {
    Core_.SetFixedLengthLifted(true);
}

THexFixedLengthLift::~THexFixedLengthLift() {
    Core_.SetFixedLengthLifted(Saved_);
}

void PasteBytes(THexEditorCore& core, const std::vector<uint8_t>& data) {
    const int count = Count(data);
    if (count == 0)
        return;
    if (!core.SelectionAvailable()) {
        THexCaret caret = core.Caret();
        const int unit = core.BytesPerUnit();
        // A caret in the middle of a unit moves to the unit start: position 5 with 4-byte units
        // becomes 4, on the high nibble.
        if (caret.Position % unit != 0) {
            caret.Position = caret.Position / unit * unit;
            caret.LowNibble = false;
            core.SetCaret(caret);
        }
        const int length = core.DataLength();
        // Overwrites in place: caret 8 and 6 bytes on a 10-byte buffer select 8..9, only up to the
        // end.
        if (core.NoSizeChange() && caret.Position < length)
            core.SelectRange(caret.Position, std::min(length, caret.Position + count) - 1);
    }
    core.ReplaceSelectionWith(data.data(), count, true, sPasteDescription);
}

int DropTargetPosition(const THexEditorCore& core, int position) {
    position = std::clamp(position, 0, core.DataLength());
    if (core.SelectionAvailable() && core.IsSelected(position))
        position = core.SelectionLow();
    return position / core.BytesPerUnit() * core.BytesPerUnit();
}

void DropBytes(THexEditorCore& core, const std::vector<uint8_t>& data, int position, bool moveInside) {
    const int count = Count(data);
    const int length = core.DataLength();
    if (count == 0 || position < 0 || position > length)
        throw EHexEditor(hexdetail::sOutOfBounds);
    if (moveInside && core.SelectionAvailable()) {
        MoveSelection(core, data, position);
        return;
    }
    const bool inSelection = core.SelectionAvailable() && core.IsSelected(position);
    // The end cell appends when the size may change; under NoSizeChange it falls through to
    // overwriting.
    if (position == length && !core.NoSizeChange()) {
        core.AppendBytes(data.data(), count, true, sDropDescription);
        return;
    }
    if (inSelection) {
        core.ReplaceSelectionWith(data.data(), count, true, sDropDescription);
        return;
    }
    if (!core.NoSizeChange()) {
        core.InsertBytes(data.data(), count, position, true, sDropDescription);
        return;
    }
    if (count > length)
        throw EHexEditor(hexdetail::sOutOfBounds);
    // Shifts the start back so the data ends on the last byte: length 10 and 4 bytes dropped at 8
    // start at 6.
    const int start = std::min(position, length - count);
    core.SelectRange(start, start + count - 1);
    core.ReplaceSelectionWith(data.data(), count, true, sDropDescription);
}
