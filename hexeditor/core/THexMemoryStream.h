#pragma once

#include <cstdint>
#include <vector>

// The editor's data: one contiguous, growable byte block. Every positional access resolves
// (position, count) through CheckedAt, the one bounds check: the range must lie within 0..Size();
// a range of count 0 at Size() is valid. The capacity never shrinks below the length.
class THexMemoryStream {
public:
    [[nodiscard]] int Size() const { return static_cast<int>(Bytes_.size()); }

    // Pointer to `count` bytes at `position`, or EHexEditor "Data position/length out of data bounds".
    [[nodiscard]] uint8_t* CheckedAt(int position, int count);
    [[nodiscard]] const uint8_t* CheckedAt(int position, int count) const;

    // Makes room for `newSize` bytes without changing the length, so a later SetSize cannot fail.
    void Reserve(int newSize);
    // Sets the length; new bytes get `fill`.
    void SetSize(int newSize, uint8_t fill);
    // Opens a gap of `count` bytes at `position` (0..Size()) and copies `source` into it.
    void Insert(int position, const uint8_t* source, int count);
    // Removes `count` bytes at `position`; the tail moves down.
    void Remove(int position, int count);
    void Clear() { Bytes_.clear(); }

    [[nodiscard]] const uint8_t* Data() const { return Bytes_.data(); }

private:
    std::vector<uint8_t> Bytes_;
};
