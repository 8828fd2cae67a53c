#include "SRecordWriter.h"

#include <algorithm>

namespace {

constexpr size_t HeaderKept = 64;
constexpr size_t LongestRecord = 2 + 2 + 8 + 2 * HeaderKept + 2 + 2;

// Writes one record of Type with an address of AddressBytes bytes.
void PutRecord(bufferdetail::TRecordTextSink& Text, char Type, int AddressBytes, uint32_t Address,
               const uint8_t* Data, size_t Count) {
    using bufferdetail::TRecordTextSink;
    const auto count = static_cast<uint8_t>(AddressBytes + Count + 1);
    unsigned sum = count;
    char line[LongestRecord];
    char* out = line;
    *out++ = 'S';
    *out++ = Type;
    out = TRecordTextSink::PutByte(out, count);
    for (int i = AddressBytes - 1; i >= 0; --i) {
        const auto byte = static_cast<uint8_t>(Address >> (8 * i));
        sum += byte;
        out = TRecordTextSink::PutByte(out, byte);
    }
    for (size_t i = 0; i < Count; ++i) {
        sum += Data[i];
        out = TRecordTextSink::PutByte(out, Data[i]);
    }
    out = TRecordTextSink::PutByte(out, static_cast<uint8_t>(~sum));
    *out++ = '\r';
    *out++ = '\n';
    Text.Append(std::string_view(line, static_cast<size_t>(out - line)));
}

} // namespace

void WriteSRecord(const uint8_t* Data, uint32_t Size, std::string_view Header, const TTextSink& Sink) {
    bufferdetail::TRecordTextSink text(Sink);
    const std::string_view header = Header.substr(0, HeaderKept);
    PutRecord(text, '0', 2, 0, reinterpret_cast<const uint8_t*>(header.data()), header.size());

    const uint32_t highest = Size == 0 ? 0 : Size - 1;
    const int addressBytes = highest <= 0xFFFF ? 2 : highest <= 0xFFFFFF ? 3 : 4;
    const char dataType = static_cast<char>('1' + addressBytes - 2);
    uint32_t records = 0;
    for (uint64_t address = 0; address < Size; address += 16, ++records)
        PutRecord(text, dataType, addressBytes, static_cast<uint32_t>(address), Data + address,
                  std::min<uint64_t>(16, Size - address));
    if (records <= 0xFFFF)
        PutRecord(text, '5', 2, records, nullptr, 0);
    else if (records <= 0xFFFFFF)
        PutRecord(text, '6', 3, records, nullptr, 0);
    // S1 data ends with S9, S2 with S8, S3 with S7.
    PutRecord(text, static_cast<char>('9' - (addressBytes - 2)), addressBytes, 0, nullptr, 0);
    text.Flush();
}

std::string SRecordText(const uint8_t* Data, uint32_t Size, std::string_view Header) {
    std::string text;
    WriteSRecord(Data, Size, Header, [&](std::string_view Piece) { text += Piece; });
    return text;
}
