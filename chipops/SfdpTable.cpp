#include "SfdpTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 4> Signature{'S', 'F', 'D', 'P'};
constexpr uint32_t HeaderBytes = 8;
constexpr uint32_t ParameterHeaderBytes = 8;
// More parameter headers than this are not looked through: the basic table is meant to be the first.
constexpr uint32_t ParameterHeadersLooked = 8;
constexpr uint64_t SmallestDensity = 1024;      // below any 25-series flash
constexpr uint64_t LargestDensity = 1ULL << 30; // 8 Gbit: beyond any serial NOR flash
constexpr uint32_t BuiltTableDwords = 16;
constexpr uint32_t BuiltTablePointer = 0x30;

uint32_t Dword(std::span<const uint8_t> Bytes, uint32_t Number) {
    const size_t at = static_cast<size_t>(Number - 1) * 4;
    return static_cast<uint32_t>(Bytes[at]) | static_cast<uint32_t>(Bytes[at + 1]) << 8 |
           static_cast<uint32_t>(Bytes[at + 2]) << 16 | static_cast<uint32_t>(Bytes[at + 3]) << 24;
}

void PutDword(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) {
    for (size_t i = 0; i < 4; ++i)
        Bytes[At + i] = static_cast<uint8_t>(Value >> (8 * i));
}

TSfdpFacts Ignored(std::string Note) {
    TSfdpFacts facts;
    facts.Note = std::move(Note);
    return facts;
}

// Density is either (bits - 1) or, with bit 31 set, the power of two of the bits.
uint64_t DensityBytes(uint32_t Value) {
    if ((Value & 0x80000000U) == 0)
        return (static_cast<uint64_t>(Value) + 1) / 8;
    const uint32_t power = Value & 0x7FFFFFFFU;
    return power >= 3 && power < 40 ? (1ULL << power) / 8 : 0;
}

void AddEraseType(TSfdpFacts& Facts, uint8_t SizePower, uint8_t Opcode) {
    if (SizePower == 0)
        return;
    if (SizePower > 31 || (1ULL << SizePower) > Facts.DensityBytes) {
        Facts.Note = "an erase type larger than the chip was left out";
        return;
    }
    Facts.EraseTypes.push_back({1U << SizePower, Opcode});
}

TSfdpFacts DecodeBasicTable(std::span<const uint8_t> Table) {
    const uint32_t dwords = static_cast<uint32_t>(Table.size() / 4);
    TSfdpFacts facts;
    facts.DensityBytes = DensityBytes(Dword(Table, 2));
    if (facts.DensityBytes < SmallestDensity || facts.DensityBytes > LargestDensity)
        return Ignored("the table's density is not believable");
    const uint32_t first = Dword(Table, 1);
    switch ((first >> 17) & 0x3) {
    case 0:
        facts.AddressMode = TSfdpAddressMode::ThreeByte;
        break;
    case 1:
        facts.AddressMode = TSfdpAddressMode::ThreeOrFourByte;
        break;
    case 2:
        facts.AddressMode = TSfdpAddressMode::FourByte;
        break;
    default:
        return Ignored("the table's address width is a reserved value");
    }
    const uint32_t types12 = Dword(Table, 8), types34 = Dword(Table, 9);
    for (const uint32_t pair : {types12, types34}) {
        AddEraseType(facts, static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8));
        AddEraseType(facts, static_cast<uint8_t>(pair >> 16), static_cast<uint8_t>(pair >> 24));
    }
    // Tables that list no erase types still name their 4 KiB erase in the first double word.
    if (facts.EraseTypes.empty() && (first & 0x3) == 0x1)
        AddEraseType(facts, 12, static_cast<uint8_t>(first >> 8));
    std::sort(facts.EraseTypes.begin(), facts.EraseTypes.end(),
              [](const TSfdpEraseType& A, const TSfdpEraseType& B) { return A.Size < B.Size; });
    if (dwords >= 11)
        facts.PageSize = 1U << ((Dword(Table, 11) >> 4) & 0xF);
    facts.Present = true;
    return facts;
}

} // namespace

TSfdpFacts ReadSfdpTable(const TSfdpReader& Read) {
    std::array<uint8_t, HeaderBytes> header{};
    if (!Read(0, header))
        return Ignored("the parameter table could not be read");
    if (std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0xFF; }) ||
        std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0x00; }))
        return {}; // the chip has no table: not worth a note
    if (!std::equal(Signature.begin(), Signature.end(), header.begin()))
        return Ignored("the parameter table has no valid signature");
    if (header[5] != 1)
        return Ignored("the parameter table has an unknown major revision");
    const uint32_t headers = std::min<uint32_t>(header[6] + 1U, ParameterHeadersLooked);
    for (uint32_t i = 0; i < headers; ++i) {
        std::array<uint8_t, ParameterHeaderBytes> parameter{};
        if (!Read(HeaderBytes + i * ParameterHeaderBytes, parameter))
            return Ignored("the parameter table could not be read");
        // The basic flash parameter table is the JEDEC-defined table with ID 0xFF00.
        if (parameter[0] != 0x00 || parameter[7] != 0xFF)
            continue;
        const uint32_t length = parameter[3];
        const uint32_t pointer = parameter[4] | parameter[5] << 8 | parameter[6] << 16;
        if (length < SfdpBasicTableMinDwords)
            return Ignored("the basic parameter table is too short");
        const uint32_t taken = std::min(length, SfdpBasicTableMaxDwords) * 4;
        if (pointer < HeaderBytes + ParameterHeaderBytes || pointer + taken > SfdpSpaceLimit)
            return Ignored("the parameter header points outside the table");
        std::vector<uint8_t> table(taken);
        if (!Read(pointer, table))
            return Ignored("the parameter table could not be read");
        TSfdpFacts facts = DecodeBasicTable(table);
        facts.MinorRevision = header[4];
        facts.MajorRevision = header[5];
        return facts;
    }
    return Ignored("the parameter table has no basic flash parameter table");
}

std::vector<uint8_t> BuildSfdpTable(uint64_t DensityBytes, uint32_t PageSize,
                                    std::span<const TSfdpEraseType> EraseTypes,
                                    TSfdpAddressMode AddressMode) {
    std::vector<uint8_t> bytes(BuiltTablePointer + BuiltTableDwords * 4, 0xFF);
    std::copy(Signature.begin(), Signature.end(), bytes.begin());
    bytes[4] = 6; // revision 1.6
    bytes[5] = 1;
    bytes[6] = 0; // one parameter header
    bytes[7] = 0xFF;
    const std::array<uint8_t, 8> parameter{0x00, 6, 1, BuiltTableDwords, BuiltTablePointer, 0, 0, 0xFF};
    std::copy(parameter.begin(), parameter.end(), bytes.begin() + HeaderBytes);

    auto power = [](uint64_t Value) {
        uint8_t n = 0;
        while (n < 63 && (1ULL << n) < Value)
            ++n;
        return n;
    };
    uint32_t first = 0xFFF90000U & ~(0x3U << 17); // reserved bits stay set
    first |= static_cast<uint32_t>(AddressMode == TSfdpAddressMode::ThreeByte         ? 0
                                   : AddressMode == TSfdpAddressMode::ThreeOrFourByte ? 1
                                                                                      : 2)
             << 17;
    const auto small = std::find_if(EraseTypes.begin(), EraseTypes.end(),
                                    [](const TSfdpEraseType& T) { return T.Size == 4096; });
    first |= small != EraseTypes.end() ? 0x1U | static_cast<uint32_t>(small->Opcode) << 8 : 0xFF03U;
    first |= 0x4; // write granularity of 64 bytes or more
    PutDword(bytes, BuiltTablePointer, first);
    const uint64_t bits = DensityBytes * 8;
    PutDword(bytes, BuiltTablePointer + 4,
             bits <= 0x80000000ULL ? static_cast<uint32_t>(bits - 1) : 0x80000000U | power(bits));
    std::array<uint32_t, 2> types{0, 0};
    for (size_t i = 0; i < std::min<size_t>(EraseTypes.size(), 4); ++i)
        types[i / 2] |= (static_cast<uint32_t>(power(EraseTypes[i].Size)) |
                         static_cast<uint32_t>(EraseTypes[i].Opcode) << 8)
                        << (16 * (i % 2));
    PutDword(bytes, BuiltTablePointer + 7 * 4, types[0]);
    PutDword(bytes, BuiltTablePointer + 8 * 4, types[1]);
    const uint32_t pagePower = PageSize > 0 ? power(PageSize) : 8;
    PutDword(bytes, BuiltTablePointer + 10 * 4, 0xFFFFFF0FU | pagePower << 4);
    return bytes;
}
