#include "TIntelHexReader.h"

#include "HexDigits.h"

#include <algorithm>
#include <array>
#include <optional>

using bufferdetail::HexDigitValue;

TIntelHexReader::TIntelHexReader(std::span<uint8_t> Image, std::string SourceName, TBufferFileTexts Texts)
    : TRecordTextReader(':', Image, std::move(SourceName), std::move(Texts)) {}

void TIntelHexReader::ReadRecord() {
    // Positions below are 0-based: the ":" is at 0, the data text runs from 9 up to the last two
    // characters of the trimmed line.
    const std::string_view line = Line();
    const size_t length = line.size();
    const auto field = [&](size_t Start, size_t Count) -> std::string_view {
        if (Start >= length)
            return {};
        return line.substr(Start, std::min(Count, length - Start));
    };
    const auto number = [&](size_t Start, size_t Count) {
        const std::string_view text = field(Start, Count);
        const auto value = text.size() == Count ? bufferdetail::ParseHex(text, Count) : std::nullopt;
        if (!value)
            Fail(text);
        return *value;
    };
    const uint32_t count = number(1, 2);
    const uint32_t address = number(3, 4);
    const uint32_t type = number(7, 2);
    const uint32_t found = number(9 + 2 * size_t{count}, 2);
    const size_t dataLength = length >= 11 ? length - 11 : 0;
    const auto dataText = [&](size_t Start, size_t Count) -> std::string_view {
        if (Start >= dataLength)
            return {};
        return line.substr(9 + Start, std::min(Count, dataLength - Start));
    };
    // A base record's value is read before its bytes, so its text is quoted whole when it is bad.
    std::optional<uint32_t> base;
    if (type == 0x02 || type == 0x04) {
        const std::string_view baseText = dataText(0, 4);
        base = baseText.size() == 4 ? bufferdetail::ParseHex(baseText, 4) : std::nullopt;
        if (!base)
            Fail(baseText);
    }
    std::array<uint8_t, 255> data{};
    uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view pair = dataText(2 * i, 2);
        const int high = pair.size() == 2 ? HexDigitValue(pair[0]) : -1;
        const int low = pair.size() == 2 ? HexDigitValue(pair[1]) : -1;
        if (high < 0 || low < 0)
            Fail(pair);
        data[i] = static_cast<uint8_t>((high << 4) | low);
        sum += data[i];
    }
    const uint32_t expected = (0x100 - (sum & 0xFF)) & 0xFF;
    if (found != expected)
        FailChecksum(expected, found);

    switch (type) {
    case 0x00:
        // No wrap at a 64 KiB boundary: the record runs on from base + address.
        Store(Base_ + address, data.data(), count);
        break;
    case 0x01:
        SawEnd(); // lines after it are still read
        break;
    case 0x02:
    case 0x04:
        Base_ = type == 0x02 ? uint64_t{*base} * 16 : uint64_t{*base} * 65536;
        break;
    default:
        break; // start addresses and unknown types
    }
}
