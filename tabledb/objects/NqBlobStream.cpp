/*
 * Keeps a stream over one blob field in an in-memory copy of its bytes. The constructor loads the
 * copy or empties the field, depending on the mode. Read copies out of the copy from the position,
 * while Write and SetSize change the copy and store all of it back.
 */
#include "NqBlobStream.h"

#include "NqError.h"
#include "NqField.h"

#include <algorithm>
#include <cstring>

TNqBlobStream::TNqBlobStream(TNqField& field, TNqBlobStreamMode mode) : FField(field), FMode(mode) {
    if (!field.IsBlob())
        throw ENqDBError("Field '" + field.FieldName() + "' is not a blob field");
    // In bmWrite the content is not loaded, so it starts empty and the Store below empties the
    // field at once.
    if (mode != bmWrite)
        FContent = field.AsBytes();
    if (mode == bmWrite)
        Store();
}

void TNqBlobStream::Store() {
    FField.SetAsBytes(FContent);
}

std::size_t TNqBlobStream::Read(std::uint8_t* data, std::size_t size) {
    if (FPosition >= Size())
        return 0;
    // Clamped to the bytes left: with Size 10, position 8 and size 5, n is 2.
    const std::size_t n = std::min(size, static_cast<std::size_t>(Size() - FPosition));
    std::memcpy(data, FContent.data() + FPosition, n);
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

void TNqBlobStream::Write(const std::uint8_t* data, std::size_t size) {
    if (FMode == bmRead)
        throw ENqDBError("Cannot write to a blob opened for reading");
    const auto end = static_cast<std::size_t>(FPosition) + size;
    // A write past the end grows the content and zero-fills any gap left by a Seek beyond the end.
    if (end > FContent.size())
        FContent.resize(end, 0);
    if (size > 0)
        std::memcpy(FContent.data() + FPosition, data, size);
    FPosition = static_cast<std::int64_t>(end);
    Store();
}

void TNqBlobStream::Seek(std::int64_t position) {
    FPosition = std::max<std::int64_t>(0, position);
}

void TNqBlobStream::SetSize(std::int64_t size) {
    if (FMode == bmRead)
        throw ENqDBError("Cannot write to a blob opened for reading");
    FContent.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)), 0);
    // When the content shrinks, the position is pulled back to the new end.
    FPosition = std::min(FPosition, Size());
    Store();
}
