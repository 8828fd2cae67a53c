#include "ChipData.h"

#include "AddressMode.h"
#include "ChipSchema.h"
#include "StatusLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

const char* const CommandFieldNames[17] = {"WREN", "WRDI",     "RDSR", "EWSR", "WRSR", "WP",
                                           "READ", "FASTREAD", "AAI",  "PP",   "SE",   "BE",
                                           "CE",   "DP",       "RES",  "RDID", "RMDI"};

namespace {

struct TCsvLine {
    int Number = 0;
    std::vector<std::string> Fields;
};

std::vector<TCsvLine> SplitCsv(const std::string& Text) {
    std::vector<TCsvLine> lines;
    std::istringstream in(Text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        TCsvLine parsed{number, {}};
        size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            parsed.Fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

class TLineReader {
public:
    TLineReader(const std::string& FileName, const std::vector<std::string>& Header, const TCsvLine& Line)
        : FileName(FileName), Header(Header), Line(Line) {}

    [[nodiscard]] std::string Where() const { return FileName + ":" + std::to_string(Line.Number) + ": "; }

    [[nodiscard]] const std::string& Text(const char* Column) const {
        const std::string& value = Line.Fields[Index(Column)];
        if (value.empty())
            throw EChipDataError(Where() + Column + " is empty");
        return value;
    }

    // A decimal count, at least Minimum.
    [[nodiscard]] int32_t Count(const char* Column, int64_t Minimum) const {
        const std::string& value = Line.Fields[Index(Column)];
        int64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < Minimum ||
            number > INT32_MAX)
            throw EChipDataError(Where() + "malformed " + Column + " '" + value + "'");
        return static_cast<int32_t>(number);
    }

    // A byte written 0xNN, or an empty field (0) where AllowEmpty.
    [[nodiscard]] int32_t Byte(const char* Column, bool AllowEmpty) const {
        const std::string& value = Line.Fields[Index(Column)];
        if (value.empty() && AllowEmpty)
            return 0;
        const bool hex = value.size() == 4 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        unsigned number = 0;
        if (hex) {
            const auto [end, error] = std::from_chars(value.data() + 2, value.data() + 4, number, 16);
            if (error == std::errc() && end == value.data() + 4)
                return static_cast<int32_t>(number);
        }
        throw EChipDataError(Where() + "malformed " + Column + " '" + value + "'");
    }

    // A text field of a column an older table does not have: Missing then.
    [[nodiscard]] std::string Optional(const char* Column, const char* Missing) const {
        const auto it = std::find(Header.begin(), Header.end(), Column);
        return it == Header.end() ? Missing : Line.Fields[static_cast<size_t>(it - Header.begin())];
    }

private:
    [[nodiscard]] size_t Index(const char* Column) const {
        const auto it = std::find(Header.begin(), Header.end(), Column);
        if (it == Header.end())
            throw EChipDataError(FileName + ":1: no column " + Column);
        return static_cast<size_t>(it - Header.begin());
    }

    const std::string& FileName;
    const std::vector<std::string>& Header;
    const TCsvLine& Line;
};

// Splits Text and checks that every line has the header's number of fields.
std::vector<TCsvLine> Lines(const std::string& Text, const std::string& FileName,
                            std::vector<std::string>& Header) {
    auto lines = SplitCsv(Text);
    if (lines.empty())
        throw EChipDataError(FileName + ": no header line");
    Header = lines.front().Fields;
    lines.erase(lines.begin());
    for (const auto& line : lines)
        if (line.Fields.size() != Header.size())
            throw EChipDataError(FileName + ":" + std::to_string(line.Number) + ": " +
                                 std::to_string(line.Fields.size()) + " fields, the header has " +
                                 std::to_string(Header.size()));
    return lines;
}

std::string Scaled(int64_t Value, const char* const Units[], int Count) {
    int unit = 0;
    while (unit + 1 < Count && Value >= 1024 && Value % 1024 == 0) {
        Value /= 1024;
        ++unit;
    }
    return std::to_string(Value) + " " + Units[unit];
}

// The fields every row has.
TChipRow NamedRow(const TLineReader& Field) {
    TChipRow row;
    row.Manufacture = Field.Text("Manufacture");
    row.ChipName = Field.Text("ChipName");
    row.Size = Field.Count("Size", 1);
    return row;
}

} // namespace

std::string CapacityText(int64_t Bytes) {
    static const char* const bitUnits[] = {"bit", "Kbit", "Mbit", "Gbit"};
    static const char* const byteUnits[] = {"B", "KB", "MB", "GB"};
    return Scaled(Bytes * 8, bitUnits, 4) + " (" + Scaled(Bytes, byteUnits, 4) + ")";
}

namespace {

// The address mode from AddressBytes ("3", "3/4" = EN4B/EX4B switch, "4" = 4-byte commands only; a
// table without the column is 3-byte) and the commands that go with it. A size no mode reaches, or a
// mode the size contradicts, stops the build.
void SetAddressing(TChipRow& Row, const TLineReader& Field) {
    const std::string bytes = Field.Optional("AddressBytes", "3");
    if (Row.Size > LargestSpiFlash || (Row.Size & (Row.Size - 1)) != 0)
        throw EChipDataError(Field.Where() + "impossible Size '" + std::to_string(Row.Size) + "'");
    const bool large = Row.Size > ThreeByteAddressLimit;
    if (bytes == "3" && !large)
        return;
    if ((bytes != "3/4" && bytes != "4") || !large)
        throw EChipDataError(Field.Where() + "AddressBytes '" + bytes + "' does not fit Size " +
                             std::to_string(Row.Size));
    if (bytes == "3/4") {
        Row.AddressMode = amSwitched;
        Row.FourByte[5] = FourByteOpcode::Enter;
        Row.FourByte[6] = FourByteOpcode::Exit;
        return;
    }
    // Parts without EN4B: the 4-byte counterparts of their read, program and erase commands.
    Row.AddressMode = amFourByte;
    Row.FourByte[0] = FourByteOpcode::Read;
    Row.FourByte[1] = FourByteOpcode::FastRead;
    Row.FourByte[2] = FourByteOpcode::PageProgram;
    Row.FourByte[3] = Row.Commands[10] == 0x20 ? FourByteOpcode::SectorErase : FourByteOpcode::BlockErase;
    Row.FourByte[4] = FourByteOpcode::BlockErase;
}

void Keep(TChipData& Data, TChipRow Row, const std::string& FileName, int LineNumber) {
    Row.ChipSize = CapacityText(Row.Size);
    Data.Chips.push_back(std::move(Row));
    Data.Origins.push_back(FileName + ":" + std::to_string(LineNumber));
}

} // namespace

void AddSpiFlashCsv(TChipData& Data, const std::string& Text, const std::string& FileName) {
    std::vector<std::string> header;
    for (const auto& line : Lines(Text, FileName, header)) {
        const TLineReader field(FileName, header, line);
        TChipRow row = NamedRow(field);
        row.SectorSize = field.Count("SectorSize", 0);
        row.ChipType = 0;
        row.ManufactureID = field.Byte("ManufactureID", false);
        row.TypeID = field.Byte("TypeID", true);
        row.CapacityID = field.Byte("CapacityID", true);
        row.DeviceID = field.Byte("DeviceID", true);
        for (int i = 0; i < 17; ++i)
            row.Commands[i] = (i == 8) ? field.Count("AAI", 0) : field.Byte(CommandFieldNames[i], false);
        if (row.Commands[8] > 255)
            throw EChipDataError(field.Where() + "malformed AAI '" + std::to_string(row.Commands[8]) + "'");
        SetAddressing(row, field);
        row.Voltage = field.Optional("Voltage", "");
        Keep(Data, row, FileName, line.Number);
    }
}

void AddEepromCsv(TChipData& Data, const std::string& Text, const std::string& FileName) {
    std::vector<std::string> header;
    for (const auto& line : Lines(Text, FileName, header)) {
        const TLineReader field(FileName, header, line);
        TChipRow row = NamedRow(field);
        row.SectorSize = field.Count("PageSize", 1);
        const int32_t model = field.Count("Model", 0);
        // 13: the 128 KiB class in the 24xx1025 layout (address bit 16 in device-byte bit 3).
        if (model > 13)
            throw EChipDataError(field.Where() + "malformed Model '" + std::to_string(model) + "'");
        row.ChipType = model + 1;
        Keep(Data, row, FileName, line.Number);
    }
}

namespace {

bool PowerOfTwo(int64_t Value) {
    return Value > 0 && (Value & (Value - 1)) == 0;
}

// A page size that divides the chip into whole pages.
int32_t PageSize(const TLineReader& Field, int32_t Size) {
    const int32_t page = Field.Count("PageSize", 1);
    if (!PowerOfTwo(page) || page > Size)
        throw EChipDataError(Field.Where() + "impossible PageSize '" + std::to_string(page) + "'");
    return page;
}

// "x8:9" or "x16:8" of AddressBits: the bits for that word size, 0 when the part lacks it. A part must
// have at least the bits its words need; more are leading don't-care bits (93x56, M93C06).
int32_t AddressBitsOf(const TLineReader& Field, const std::string& Prefix, int32_t Words) {
    const std::string& all = Field.Text("AddressBits");
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(all.find(';', start), all.size());
        const std::string item = all.substr(start, end - start);
        if (item.compare(0, Prefix.size(), Prefix) == 0) {
            int32_t bits = 0;
            const char* first = item.data() + Prefix.size();
            const char* last = item.data() + item.size();
            const auto [stop, error] = std::from_chars(first, last, bits);
            const int64_t reach = bits > 0 && bits <= 16 ? int64_t{1} << bits : 0;
            if (error != std::errc() || stop != last || reach < Words)
                throw EChipDataError(Field.Where() + "impossible AddressBits '" + all + "'");
            return bits;
        }
        if (end == all.size())
            return 0;
        start = end + 1;
    }
}

} // namespace

void AddSpiEepromCsv(TChipData& Data, const std::string& Text, const std::string& FileName) {
    std::vector<std::string> header;
    for (const auto& line : Lines(Text, FileName, header)) {
        const TLineReader field(FileName, header, line);
        TChipRow row = NamedRow(field);
        row.ChipType = ChipTypeCode::SpiEeprom;
        row.SectorSize = PageSize(field, row.Size);
        row.AddressBytes = field.Count("AddressBytes", 1);
        // One address byte reaches 256 bytes; a 512-byte part takes address bit 8 in the opcode.
        const int64_t reach = row.AddressBytes == 1 ? 512 : int64_t{1} << (8 * std::min(row.AddressBytes, 4));
        if (!PowerOfTwo(row.Size) || row.AddressBytes > 3 || row.Size > reach)
            throw EChipDataError(field.Where() + "AddressBytes '" + std::to_string(row.AddressBytes) +
                                 "' does not fit Size " + std::to_string(row.Size));
        Keep(Data, row, FileName, line.Number);
    }
}

void AddMicrowireCsv(TChipData& Data, const std::string& Text, const std::string& FileName) {
    std::vector<std::string> header;
    for (const auto& line : Lines(Text, FileName, header)) {
        const TLineReader field(FileName, header, line);
        TChipRow row = NamedRow(field);
        row.ChipType = ChipTypeCode::Microwire;
        const std::string& organization = field.Text("Organization");
        row.Organization = organization == "8"      ? 1
                           : organization == "16"   ? 2
                           : organization == "8/16" ? 3
                                                    : 0;
        if (row.Organization == 0 || !PowerOfTwo(row.Size))
            throw EChipDataError(field.Where() + "malformed Organization '" + organization + "'");
        row.AddressBits8 = AddressBitsOf(field, "x8:", row.Size);
        row.AddressBits16 = AddressBitsOf(field, "x16:", row.Size / 2);
        if ((row.AddressBits8 != 0) != ((row.Organization & 1) != 0) ||
            (row.AddressBits16 != 0) != ((row.Organization & 2) != 0))
            throw EChipDataError(field.Where() + "AddressBits do not fit Organization '" + organization +
                                 "'");
        // The page is the word: what one WRITE command stores.
        row.SectorSize = (row.Organization & 2) != 0 ? 2 : 1;
        Keep(Data, row, FileName, line.Number);
    }
}

void AssignStatusLayouts(TChipData& Data, const std::string& Text, const std::string& FileName) {
    struct TRule {
        std::string Maker, Prefix;
        int64_t MinSize = 0, MaxSize = INT64_MAX;
        int32_t Layout = slCommon;
    };
    std::vector<TRule> rules;
    std::vector<std::string> header;
    for (const auto& line : Lines(Text, FileName, header)) {
        const TLineReader field(FileName, header, line);
        TRule rule{field.Text("Manufacture"), field.Text("NamePrefix")};
        rule.MinSize = field.Count("MinSize", 0);
        if (!field.Optional("MaxSize", "").empty())
            rule.MaxSize = field.Count("MaxSize", rule.MinSize);
        const auto layout = StatusLayoutNamed(field.Text("Layout"));
        if (!layout)
            throw EChipDataError(field.Where() + "unknown Layout '" + field.Text("Layout") + "'");
        rule.Layout = *layout;
        rules.push_back(std::move(rule));
    }
    for (TChipRow& row : Data.Chips) {
        if (row.ChipType != 0)
            continue;
        size_t longest = 0;
        for (const TRule& rule : rules)
            if (rule.Maker == row.Manufacture && row.ChipName.rfind(rule.Prefix, 0) == 0 &&
                row.Size >= rule.MinSize && row.Size <= rule.MaxSize && rule.Prefix.size() > longest) {
                longest = rule.Prefix.size();
                row.StatusLayout = rule.Layout;
            }
    }
}

void FinishChipData(TChipData& Data) {
    std::map<std::string, size_t> seen;       // family, manufacturer, name -> row
    std::map<std::string, unsigned> families; // manufacturer -> bit per family
    for (size_t i = 0; i < Data.Chips.size(); ++i) {
        const TChipRow& row = Data.Chips[i];
        const Family family = FamilyOfChipType(row.ChipType);
        const std::string key = std::to_string(family) + "\t" + row.Manufacture + "\t" + row.ChipName;
        if (auto [it, fresh] = seen.emplace(key, i); !fresh)
            throw EChipDataError(Data.Origins[i] + ": " + row.Manufacture + " " + row.ChipName +
                                 " is already listed at " + Data.Origins[it->second]);
        families[row.Manufacture] |= 1u << family;
    }
    for (size_t i = 0; i < Data.Chips.size(); ++i)
        Data.Chips[i].ID = static_cast<int32_t>(i + 1);
    Data.Manufacturers.clear();
    for (const auto& [name, bits] : families)
        Data.Manufacturers.push_back({name, ChipSchema::ManuTypeOf(bits)});
    std::stable_sort(
        Data.Manufacturers.begin(), Data.Manufacturers.end(), [](const TManuRow& a, const TManuRow& b) {
            return std::lexicographical_compare(
                a.ManuName.begin(), a.ManuName.end(), b.ManuName.begin(), b.ManuName.end(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
        });
}
