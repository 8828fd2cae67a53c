#pragma once

#include "HexDigits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Receives the text in pieces, in order.
using TTextSink = std::function<void(std::string_view Text)>;

namespace bufferdetail {

// Collects the lines of a record file and hands them on in pieces of about 64 KiB.
class TRecordTextSink {
public:
    explicit TRecordTextSink(const TTextSink& Sink) : Sink_(Sink) { Text_.reserve(PieceSize + 1024); }

    void Append(std::string_view Text) {
        Text_ += Text;
        if (Text_.size() >= PieceSize)
            Flush();
    }

    void Flush() {
        if (!Text_.empty())
            Sink_(Text_);
        Text_.clear();
    }

    // Value as two upper-case hex digits at Out; returns the place after them.
    static char* PutByte(char* Out, uint8_t Value) {
        Out[0] = UpperHexDigits[Value >> 4];
        Out[1] = UpperHexDigits[Value & 0x0F];
        return Out + 2;
    }

private:
    static constexpr size_t PieceSize = 64 * 1024;

    const TTextSink& Sink_;
    std::string Text_;
};

} // namespace bufferdetail
