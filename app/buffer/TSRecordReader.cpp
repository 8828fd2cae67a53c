#include "TSRecordReader.h"

#include "EBufferFileError.h"
#include "FormatText.h"
#include "HexDigits.h"

#include <array>
#include <optional>

TSRecordReader::TSRecordReader(std::span<uint8_t> Image, std::string SourceName, TBufferFileTexts Texts)
    : TRecordTextReader('S', Image, std::move(SourceName), std::move(Texts)) {}

void TSRecordReader::ReadRecord() {
    // Positions below are 0-based: "S" at 0, the type at 1, the count at 2-3, then count bytes (the
    // address, the data, the checksum).
    const std::string_view line = Line();
    const auto field = [&](size_t Start, size_t Count) -> std::string_view {
        if (Start >= line.size())
            return {};
        return line.substr(Start, std::min(Count, line.size() - Start));
    };
    const std::string_view typeText = field(1, 1);
    const int type = typeText.empty() ? -1 : typeText[0] - '0';
    // Address bytes by type; S4 is reserved.
    constexpr std::array<int, 10> AddressBytes{2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    if (type < 0 || type > 9 || AddressBytes[static_cast<size_t>(type)] < 0)
        Fail(typeText);
    const size_t addressBytes = static_cast<size_t>(AddressBytes[static_cast<size_t>(type)]);
    const std::string_view countText = field(2, 2);
    const auto count = countText.size() == 2 ? bufferdetail::ParseHex(countText, 2) : std::nullopt;
    if (!count || *count < addressBytes + 1)
        Fail(countText);

    std::array<uint8_t, 255> bytes{};
    uint32_t sum = *count;
    for (size_t i = 0; i < *count; ++i) {
        const std::string_view pair = field(4 + 2 * i, 2);
        const auto value = pair.size() == 2 ? bufferdetail::ParseHex(pair, 2) : std::nullopt;
        if (!value)
            Fail(pair);
        bytes[i] = static_cast<uint8_t>(*value);
        if (i + 1 < *count)
            sum += bytes[i];
    }
    const uint32_t expected = ~sum & 0xFF;
    const uint32_t found = bytes[*count - 1];
    if (found != expected)
        FailChecksum(expected, found);

    uint32_t address = 0;
    for (size_t i = 0; i < addressBytes; ++i)
        address = (address << 8) | bytes[i];
    const size_t dataCount = *count - addressBytes - 1;
    switch (type) {
    case 1:
    case 2:
    case 3:
        Store(address, bytes.data() + addressBytes, dataCount);
        ++DataRecords_;
        break;
    case 5:
    case 6:
        if (address != DataRecords_)
            throw EBufferFileError(
                FormatText(Texts().sBadRecordCount, {SourceName(), int64_t{LineNumber()}, int64_t{address},
                                                     static_cast<int64_t>(DataRecords_)}));
        break;
    case 7:
    case 8:
    case 9:
        SawEnd();
        break;
    default:
        break; // the header
    }
}
