#pragma once

#include <cstdint>

// The kinds of undo entries; the values are the bit numbers of the kind in an entry's flags.
enum class THexUndoKind : uint8_t {
    ChangeBytes = 0,
    RemoveData = 1,
    InsertBuffer = 2,
    Replace = 3,
    AppendBuffer = 4,
    InsertNibble = 5,
    DeleteNibble = 6,
    Convert = 7,
    CursorMovement = 8,
    MultipleModification = 9,
    AllDataSaved = 10,
};

// The text an entry of this kind is described by when the change gave none.
[[nodiscard]] const char* DefaultUndoDescription(THexUndoKind kind);
