#include "THexMemoryStream.h"

#include "EHexEditor.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

void CheckRange(int position, int count, int size) {
    if (position < 0 || count < 0 || static_cast<int64_t>(position) + count > size)
        throw EHexEditor(hexdetail::sOutOfBounds);
}

void CheckNewSize(int64_t newSize) {
    if (newSize < 0 || newSize > std::numeric_limits<int>::max())
        throw EHexEditor(hexdetail::sOutOfBounds);
}

} // namespace

uint8_t* THexMemoryStream::CheckedAt(int position, int count) {
    CheckRange(position, count, Size());
    return Bytes_.data() + position;
}

const uint8_t* THexMemoryStream::CheckedAt(int position, int count) const {
    CheckRange(position, count, Size());
    return Bytes_.data() + position;
}

void THexMemoryStream::Reserve(int newSize) {
    CheckNewSize(newSize);
    if (static_cast<size_t>(newSize) > Bytes_.capacity())
        Bytes_.reserve(
            std::max<size_t>(static_cast<size_t>(newSize), Bytes_.capacity() + Bytes_.capacity() / 4));
}

void THexMemoryStream::SetSize(int newSize, uint8_t fill) {
    CheckNewSize(newSize);
    Bytes_.resize(static_cast<size_t>(newSize), fill);
}

void THexMemoryStream::Insert(int position, const uint8_t* source, int count) {
    CheckRange(position, 0, Size());
    if (count < 0 || (count > 0 && source == nullptr))
        throw EHexEditor(hexdetail::sOutOfBounds);
    CheckNewSize(static_cast<int64_t>(Size()) + count);
    if (count == 0)
        return;
    // The source may lie inside the block itself (duplicating a range); take a copy before moving.
    std::vector<uint8_t> own;
    if (source >= Bytes_.data() && source < Bytes_.data() + Bytes_.size()) {
        own.assign(source, source + count);
        source = own.data();
    }
    Reserve(Size() + count);
    Bytes_.insert(Bytes_.begin() + position, source, source + count);
}

void THexMemoryStream::Remove(int position, int count) {
    CheckRange(position, count, Size());
    Bytes_.erase(Bytes_.begin() + position, Bytes_.begin() + position + count);
}
