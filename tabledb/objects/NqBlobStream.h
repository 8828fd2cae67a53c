#pragma once

// A stream over a blob field of a dataset's current row. Reading copies the field's content; writing
// (the dataset in edit or insert state) starts empty and empties the field at once, read-write starts
// with the content. Every write copies the whole content back into the field and marks it changed.
// The dataset must stay open, on the same row, while the stream is used.

#include "NqBytes.h"

#include <cstddef>
#include <cstdint>

class TNqEDataSet;
class TNqField;

enum TNqBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TNqBlobStream {
public:
    TNqBlobStream(TNqField& field, TNqBlobStreamMode mode);
    TNqBlobStream(const TNqBlobStream&) = delete;
    TNqBlobStream& operator=(const TNqBlobStream&) = delete;

    // Reads up to size bytes at the position; returns how many were read.
    std::size_t Read(std::uint8_t* data, std::size_t size);
    void Write(const std::uint8_t* data, std::size_t size);
    void Seek(std::int64_t position);
    void SetSize(std::int64_t size);
    [[nodiscard]] std::int64_t Position() const { return FPosition; }
    [[nodiscard]] std::int64_t Size() const { return static_cast<std::int64_t>(FContent.size()); }
    [[nodiscard]] const TBytes& Content() const { return FContent; }

private:
    void Store();

    TNqField& FField;
    TNqBlobStreamMode FMode;
    TBytes FContent;
    std::int64_t FPosition = 0;
};
