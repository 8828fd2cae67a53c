#include "IntelHexWriter.h"

#include <algorithm>

namespace {

constexpr size_t LongestRecord = 1 + 2 + 4 + 2 + 32 + 2 + 2;

class TRecordWriter {
public:
    explicit TRecordWriter(const TTextSink& Sink) : Text_(Sink) {}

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
        Text_.Append(std::string_view(line, static_cast<size_t>(out - line)));
    }

    void End() {
        Text_.Append(":00000001FF");
        Text_.Flush();
    }

private:
    static char* Byte(char* Out, uint8_t Value) { return bufferdetail::TRecordTextSink::PutByte(Out, Value); }

    bufferdetail::TRecordTextSink Text_;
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
