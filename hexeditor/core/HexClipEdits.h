#pragma once

#include <cstdint>
#include <vector>

class THexEditorCore;

// How pasted and dropped bytes enter the data. Each raises EHexEditor for a change the editor refuses
// (a fixed length, a read-only view is the caller's to check) and changes nothing then.

// Lifts the fixed-length rule for its lifetime and restores the previous state.
class THexFixedLengthLift {
public:
    explicit THexFixedLengthLift(THexEditorCore& core);
    ~THexFixedLengthLift();
    THexFixedLengthLift(const THexFixedLengthLift&) = delete;
    THexFixedLengthLift& operator=(const THexFixedLengthLift&) = delete;

private:
    THexEditorCore& Core_;
    bool Saved_;
};

// A paste: the data replaces the selection, or without one is inserted at the caret (moved back to the
// start of its unit first). With NoSizeChange and no selection as many bytes as the data holds are
// selected from the caret on (cut at the end of the data), so the paste overwrites them. The pasted
// bytes end selected with the caret on the last one ("Paste from clipboard").
void PasteBytes(THexEditorCore& core, const std::vector<uint8_t>& data);

// Where a drop at byte `position` lands: cut to the data length, a position inside the selection snaps
// to its start, rounded down to the unit.
[[nodiscard]] int DropTargetPosition(const THexEditorCore& core, int position);

// A drop of `data` at `position` (a DropTargetPosition). With moveInside (a move within this editor)
// the selection is moved there whatever NoSizeChange says, undone in one step ("Data moved").
// Otherwise ("Data dropped"): without NoSizeChange the data replaces the selection when the position
// lies in it, else it is inserted (appended at the end); with NoSizeChange it replaces a selection the
// position lies in, else overwrites the bytes from the position on (also at the end cell), shifted back
// so that it ends on the last byte when it would run past the end; data longer than the buffer fails.
void DropBytes(THexEditorCore& core, const std::vector<uint8_t>& data, int position, bool moveInside);
