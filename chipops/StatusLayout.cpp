#include "StatusLayout.h"

#include "AsciiText.h"
#include "FormatText.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

constexpr uint32_t Block64K = 65536;
constexpr uint32_t Sector4K = 4096;

struct TLayoutName {
    int32_t Id;
    const char* Name;
};
constexpr TLayoutName LayoutNames[] = {
    {slCommon, "common"}, {slWinbond, "winbond"}, {slWinbondBp3, "winbond-bp3"}, {slMacronix, "macronix"},
    {slSst25, "sst25"},   {slSst26, "sst26"},     {slSpiEeprom, "spi-eeprom"}};

const TStatusRegisterInfo Sr1Common{
    "SR1", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", nullptr, nullptr, "SRWD"}, 0x00, 0x03};
const TStatusRegisterInfo Sr1Raw{
    "SR1", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", nullptr, nullptr, nullptr}, 0x00, 0x03};
const TStatusRegisterInfo Sr1Winbond{
    "SR1", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", "TB", "SEC", "SRP0"}, 0x00, 0x03};
const TStatusRegisterInfo Sr1WinbondBp3{
    "SR1", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", "BP3", "TB", "SRP0"}, 0x00, 0x03};
// The security-register lock bits LB1..LB3 are one-time; SUS is the chip's own.
const TStatusRegisterInfo Sr2Winbond{
    "SR2", 0x35, 0x31, {"SRP1", "QE", nullptr, "LB1", "LB2", "LB3", "CMP", "SUS"}, 0x38, 0x80};
const TStatusRegisterInfo Sr3Winbond{
    "SR3", 0x15, 0x11, {nullptr, nullptr, "WPS", nullptr, nullptr, "DRV0", "DRV1", "HOLD/RST"}, 0x00, 0x00};
// ADS shows the address mode the chip is in; only EN4B/EX4B change it.
const TStatusRegisterInfo Sr3WinbondBp3{
    "SR3", 0x15, 0x11, {"ADS", "ADP", "WPS", nullptr, nullptr, "DRV0", "DRV1", nullptr}, 0x00, 0x01};
const TStatusRegisterInfo SrMacronix{
    "SR", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", "BP3", "QE", "SRWD"}, 0x00, 0x03};
// TB is one-time on these parts; 4BYTE shows the address mode. Written only with SR, never here.
const TStatusRegisterInfo CrMacronix{
    "CR", 0x15, 0x00, {"ODS0", "ODS1", "ODS2", "TB", nullptr, "4BYTE", "DC0", "DC1"}, 0x08, 0x20};
const TStatusRegisterInfo SrSst25{"SR", 0x05, 0x01, {"BUSY", "WEL", "BP0", "BP1", "BP2", "BP3", "AAI", "BPL"},
                                  0x00, 0x43};
// Every bit of the SST26 status register is the chip's own; protection lives in the block-protection
// register.
const TStatusRegisterInfo SrSst26{
    "SR", 0x05, 0x00, {"BUSY", "WEL", "WSE", "WSP", "WPLD", "SEC", nullptr, "BUSY"}, 0x00, 0xFF};
// 25-series EEPROMs: the same four settable bits on every maker's part; WIP and WEL are the chip's own.
const TStatusRegisterInfo SrSpiEeprom{
    "SR", 0x05, 0x01, {"WIP", "WEL", "BP0", "BP1", nullptr, nullptr, nullptr, "WPEN"}, 0x00, 0x03};
const TStatusRegisterInfo CrSst26{
    "CR", 0x35, 0x00, {nullptr, "IOC", nullptr, "BPNV", nullptr, nullptr, nullptr, "WPEN"}, 0x00, 0x00};

std::string Hex(uint32_t Value, int Digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", Digits, static_cast<unsigned>(Value));
    return text;
}

// "1/4", "63/64"; a share finer than 1/256 as "32 KiB".
std::string Share(uint32_t Length, uint32_t Size) {
    const uint32_t divisor = std::gcd(Length, Size);
    const uint32_t part = Length / divisor;
    const uint32_t whole = Size / divisor;
    if (whole <= 256)
        return std::to_string(part) + "/" + std::to_string(whole);
    if (Length % 1024 == 0)
        return std::to_string(Length / 1024) + " KiB";
    return std::to_string(Length) + " B";
}

} // namespace

struct TStatusLayoutTable {
    static TStatusLayout Make(int32_t Id) {
        TStatusLayout layout;
        layout.Id = Id;
        switch (Id) {
        case slCommon:
            layout.Registers = {Sr1Common};
            layout.Unit = TStatusLayout::TUnit::WinbondBlocks;
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0x9C, 0, 0};
            break;
        case slWinbond:
            layout.Registers = {Sr1Winbond, Sr2Winbond, Sr3Winbond};
            layout.TwoByteWrite = true;
            layout.Unit = TStatusLayout::TUnit::WinbondBlocks;
            layout.Tb = {0, 5};
            layout.Sec = {0, 6};
            layout.Cmp = {1, 6};
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0xFC, 0x40, 0};
            break;
        case slWinbondBp3:
            layout.Registers = {Sr1WinbondBp3, Sr2Winbond, Sr3WinbondBp3};
            layout.TwoByteWrite = true;
            layout.BpCount = 4;
            layout.Unit = TStatusLayout::TUnit::Blocks64K;
            layout.Tb = {0, 6};
            layout.Cmp = {1, 6};
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0xFC, 0x40, 0};
            break;
        case slMacronix:
            layout.Registers = {SrMacronix, CrMacronix};
            layout.BpCount = 4;
            layout.Unit = TStatusLayout::TUnit::Blocks64K;
            layout.Tb = {1, 3};
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0xBC, 0, 0};
            break;
        case slSst25:
            layout.Registers = {SrSst25};
            layout.Ewsr = true;
            layout.BpCount = 4;
            layout.Unit = TStatusLayout::TUnit::Blocks64K;
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0xBC, 0, 0};
            break;
        case slSst26:
            layout.Registers = {SrSst26, CrSst26};
            layout.BpCount = 0;
            layout.BlockProtectionRegister = true;
            break;
        case slSpiEeprom:
            layout.Registers = {SrSpiEeprom};
            layout.BpCount = 2;
            layout.Unit = TStatusLayout::TUnit::Quarters;
            layout.Srp0 = {0, 7};
            layout.ProtectionMask = {0x8C, 0, 0};
            break;
        default:
            layout.Id = slUnknown;
            layout.Registers = {Sr1Raw};
            layout.ProtectionMask = {0x1C, 0, 0};
            break;
        }
        return layout;
    }
};

const char* StatusLayoutName(int32_t Id) {
    for (const auto& [id, name] : LayoutNames)
        if (id == Id)
            return name;
    return "unknown";
}

std::optional<int32_t> StatusLayoutNamed(const std::string& Name) {
    for (const auto& [id, name] : LayoutNames)
        if (Name == name)
            return id;
    return std::nullopt;
}

const TStatusLayout& TStatusLayout::Of(int32_t Id) {
    static const std::vector<TStatusLayout> layouts = [] {
        std::vector<TStatusLayout> all;
        for (const auto& entry : LayoutNames)
            all.push_back(TStatusLayoutTable::Make(entry.Id));
        all.push_back(TStatusLayoutTable::Make(slUnknown));
        return all;
    }();
    for (const auto& layout : layouts)
        if (layout.Id == Id)
            return layout;
    return layouts.back();
}

unsigned TStatusLayout::Level(const TStatusValues& Values) const {
    return (Values.Registers[0] >> BpShift) & ((1u << BpCount) - 1);
}

bool TStatusLayout::Flag(const TStatusValues& Values, TBitPlace Place) const {
    return Place.Register >= 0 &&
           ((Values.Registers[static_cast<size_t>(Place.Register)] >> Place.Bit) & 1) != 0;
}

TProtectedRange TStatusLayout::ProtectedRange(const TStatusValues& Values, uint32_t Size) const {
    if (BlockProtectionRegister) {
        if (Values.LockedBlocks == 0)
            return {};
        return {0, Size, Values.LockedBlocks < Values.Blocks, Values.LockedBlocks};
    }
    const unsigned level = Level(Values);
    const unsigned top = (1u << BpCount) - 1;
    // What BP names before CMP: levels count up from one unit, doubling; the last level, and any level
    // whose area reaches the chip's size, guard everything.
    uint32_t guarded = 0;
    if (level == top && level != 0) {
        guarded = Size;
    } else if (level != 0) {
        uint64_t unit = Unit == TUnit::Blocks64K  ? Block64K
                        : Unit == TUnit::Quarters ? Size / 4
                                                  : std::max<uint32_t>(Block64K, Size / 64);
        if (Flag(Values, Sec))
            unit = uint64_t{Sector4K} << std::min(level - 1, 3u);
        else
            unit <<= level - 1;
        guarded = static_cast<uint32_t>(std::min<uint64_t>(unit, Size));
    }
    const bool bottom = Flag(Values, Tb);
    TProtectedRange named = guarded == 0 ? TProtectedRange{}
                            : bottom     ? TProtectedRange{0, guarded}
                                         : TProtectedRange{Size - guarded, Size};
    if (!Flag(Values, Cmp))
        return named;
    // CMP guards what the BP bits leave free.
    if (named.Empty())
        return {0, Size};
    if (named.Begin == 0)
        return named.End == Size ? TProtectedRange{} : TProtectedRange{named.End, Size};
    return {0, named.Begin};
}

TStatusValues TStatusLayout::Unprotected(const TStatusValues& Values) const {
    TStatusValues cleared = Values;
    for (size_t i = 0; i < cleared.Registers.size(); ++i)
        cleared.Registers[i] = static_cast<uint8_t>(cleared.Registers[i] & ~ProtectionMask[i]);
    if (BlockProtectionRegister)
        cleared.LockedBlocks = 0;
    return cleared;
}

bool TStatusLayout::WriteProtectPinEnabled(const TStatusValues& Values) const {
    return Flag(Values, Srp0);
}

bool TStatusLayout::LockedForGood(const TStatusValues& Values) const {
    return (Id == slWinbond || Id == slWinbondBp3) && Flag(Values, Srp0) && (Values.Registers[1] & 0x01) != 0;
}

std::string TStatusLayout::ProtectionBits(const TStatusValues& Values) const {
    if (BlockProtectionRegister)
        return "BPR=" + std::to_string(Values.LockedBlocks) + "/" + std::to_string(Values.Blocks);
    std::string text = "BP=" + std::to_string(Level(Values));
    const std::pair<const char*, TBitPlace> flags[] = {{"TB", Tb}, {"SEC", Sec}, {"CMP", Cmp}};
    for (const auto& [name, place] : flags)
        if (Flag(Values, place))
            text += std::string(", ") + name + "=1";
    return text;
}

std::vector<std::string> TStatusLayout::PermanentBits(const TStatusValues& From,
                                                      const TStatusValues& To) const {
    std::vector<std::string> bits;
    for (size_t r = 0; r < Registers.size(); ++r) {
        const uint8_t rising = static_cast<uint8_t>(To.Registers[r] & ~From.Registers[r]);
        for (int b = 0; b < 8; ++b)
            if ((Registers[r].OneTimeBits & rising & (1u << b)) != 0)
                bits.push_back(std::string(Registers[r].Name) + "." +
                               Registers[r].Bits[static_cast<size_t>(b)]);
    }
    // SRP1 with SRP0 locks the status registers for good on W25Q parts.
    if (Id == slWinbond || Id == slWinbondBp3) {
        const bool lockedBefore = (From.Registers[1] & 0x01) != 0 && (From.Registers[0] & 0x80) != 0;
        const bool lockedAfter = (To.Registers[1] & 0x01) != 0 && (To.Registers[0] & 0x80) != 0;
        if (lockedAfter && !lockedBefore)
            bits.push_back("SR2.SRP1+SR1.SRP0");
    }
    return bits;
}

std::vector<std::string> TStatusLayout::Describe(const TStatusValues& Values) const {
    std::vector<std::string> lines;
    for (size_t r = 0; r < Registers.size(); ++r) {
        const TStatusRegisterInfo& info = Registers[r];
        if ((Values.Answered & (1u << r)) == 0) {
            lines.push_back(std::string(info.Name) + ": no answer");
            continue;
        }
        std::string line = std::string(info.Name) + "=" + Hex(Values.Registers[r], 2);
        for (int b = 7; b >= 0; --b) {
            const char* name = info.Bits[static_cast<size_t>(b)];
            line += " " + (name ? std::string(name) : "bit" + std::to_string(b)) + "=" +
                    std::to_string((Values.Registers[r] >> b) & 1);
        }
        lines.push_back(line);
    }
    if (BlockProtectionRegister)
        lines.push_back("BPR locked blocks=" + std::to_string(Values.LockedBlocks) + "/" +
                        std::to_string(Values.Blocks));
    return lines;
}

std::optional<std::pair<int, int>> TStatusLayout::FindBit(const std::string& Name) const {
    const std::string wanted = ascii::ToUpper(Name);
    for (size_t r = 0; r < Registers.size(); ++r)
        for (size_t b = 0; b < 8; ++b) {
            const char* bit = Registers[r].Bits[b];
            if (bit == nullptr)
                continue;
            if (wanted == bit || wanted == std::string(Registers[r].Name) + "." + bit)
                return std::pair<int, int>{static_cast<int>(r), static_cast<int>(b)};
        }
    return std::nullopt;
}

std::string RangeText(const TProtectedRange& Range, uint32_t Size, const TRangeWords& Words) {
    if (Range.Empty())
        return Words.None;
    const std::string span = Hex(Range.Begin, 6) + "-" + Hex(Range.End - 1, 6);
    std::string words;
    if (Range.Scattered)
        words = FormatText(Words.Blocks, {int64_t{Range.LockedBlocks}});
    else if (Range.Begin == 0 && Range.End == Size)
        words = Words.Whole;
    else
        words =
            FormatText(Range.Begin == 0 ? Words.Bottom : Words.Top, {Share(Range.End - Range.Begin, Size)});
    return span + " (" + words + ")";
}
