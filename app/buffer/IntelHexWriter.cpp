#include "IntelHexWriter.h"

#include "HexDigits.h"

#include <algorithm>

using bufferdetail::UpperHexDigits;

namespace {

// The text is handed on in pieces of about this size.
constexpr size_t PieceSize = 64 * 1024;
constexpr size_t LongestRecord = 1 + 2 + 4 + 2 + 32 + 2 + 2;

class TRecordWriter {
public:
    explicit TRecordWriter(const TTextSink& Sink) : Sink_(Sink) { Text_.reserve(PieceSize + LongestRecord); }

    void Record(uint8_t Type, uint16_t Offset, const uint8_t* Data, size_t Count) {
        const auto count = static_cast<uint8_t>(Count);
        unsigned sum = count + (Offset >> 8) + (Offset & 0xFF) + Type;
        char line[LongestRecord];
        char* out = line;
        *out++ = ':';
        out = Byte(out, count);
        out = Byte(out, static_cast<uint8_t>(Offset >> 8));
        out = Byte(out, static_cast<uint8_t>(Offset));
        out = Byte(out, Type);
        for (size_t i = 0; i < Count; ++i) {
            sum += Data[i];
            out = Byte(out, Data[i]);
        }
        out = Byte(out, static_cast<uint8_t>(-sum));
        *out++ = '\r';
        *out++ = '\n';
        Text_.append(line, static_cast<size_t>(out - line));
        if (Text_.size() >= PieceSize)
            Flush();
    }

    void End() {
        Text_ += ":00000001FF";
        Flush();
    }

private:
    static char* Byte(char* Out, uint8_t Value) {
        Out[0] = UpperHexDigits[Value >> 4];
        Out[1] = UpperHexDigits[Value & 0x0F];
        return Out + 2;
    }

    void Flush() {
        Sink_(Text_);
        Text_.clear();
    }

    const TTextSink& Sink_;
    std::string Text_;
};

} // namespace

void WriteIntelHex(const uint8_t* Data, uint32_t Size, const TTextSink& Sink) {
    TRecordWriter writer(Sink);
    for (uint64_t address = 0; address < Size; address += 16) {
        if (address != 0 && address % 0x10000 == 0) {
            const uint16_t upper = static_cast<uint16_t>(address >> 16);
            const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            writer.Record(0x04, 0, value, 2);
        }
        const size_t count = std::min<uint64_t>(16, Size - address);
        writer.Record(0x00, static_cast<uint16_t>(address & 0xFFFF), Data + address, count);
    }
    writer.End();
}

std::string IntelHexText(const uint8_t* Data, uint32_t Size) {
    std::string text;
    WriteIntelHex(Data, Size, [&](std::string_view Piece) { text += Piece; });
    return text;
}
