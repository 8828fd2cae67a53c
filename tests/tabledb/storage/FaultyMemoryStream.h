#pragma once

// A memory medium that refuses or tears chosen writes, or corrupts them, for the tests of what a
// failed write leaves behind.

#include "NqDBMemoryStream.h"
#include "NqError.h"

#include <functional>

class TFaultyMemoryStream final : public TNqDBMemoryStream {
public:
    explicit TFaultyMemoryStream(TBytes image) : TNqDBMemoryStream(std::move(image)) {}

    int Writes = 0;    // writes seen so far
    int FailAt = -1;   // the write with this number (from 1) fails
    bool Tear = false; // the failing write puts its first half down before failing
    // Writes for which this holds get one bit flipped, as long as CorruptCount lasts.
    std::function<bool(std::int64_t offset, std::size_t size)> CorruptIf;
    int CorruptCount = 0;

    void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) override {
        ++Writes;
        if (Writes == FailAt) {
            if (Tear && size > 1)
                TNqDBMemoryStream::WriteAt(offset, data, size / 2);
            throw ENqDBError("injected write error at " + std::to_string(offset));
        }
        if (CorruptCount > 0 && size > 0 && CorruptIf && CorruptIf(offset, size)) {
            --CorruptCount;
            TBytes copy(data, data + size);
            copy[0] ^= 0x10;
            TNqDBMemoryStream::WriteAt(offset, copy.data(), size);
            return;
        }
        TNqDBMemoryStream::WriteAt(offset, data, size);
    }
};
