#pragma once

#include <cstdint>

// The ChipBuffer as the chip operations see it: the hex editor's data, moved in ranges.
class TChipBufferAccess {
public:
    virtual ~TChipBufferAccess() = default;
    virtual void ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) = 0;
    virtual void WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) = 0;
    // The buffer now matches the chip: clears the modified flag, the change marks and the undo history.
    virtual void ClearModified() = 0;
    virtual void Refresh() = 0;
};
