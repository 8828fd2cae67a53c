#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a family of SPI flash parts lays out its status registers and guards its memory with them: the
// chip row's StatusLayout field names one of these. Each register bit has a name; the protected range
// follows from the block-protect level, TB, SEC and CMP as the parts' data sheets tabulate it.
enum TStatusLayoutId : int32_t {
    slCommon = 0,     // SR1 only: BP0..BP2 from the top, SRWD
    slWinbond = 1,    // W25Q/GD25Q: SR1 with TB and SEC, SR2 with CMP and the lock bits, SR3
    slWinbondBp3 = 2, // W25Q256 and up: BP0..BP3 and TB in SR1, SR2 with CMP, SR3 with ADS
    slMacronix = 3,   // MX25L: BP0..BP3 and QE in SR, TB in the configuration register
    slSst25 = 4,      // SST25VF: BP0..BP3 and BPL in SR, EWSR before WRSR
    slSst26 = 5,      // SST26VF: a block-protection register, cleared by the global unlock 0x98
    slSpiEeprom = 6,  // 25-series SPI EEPROM: BP0/BP1 guard quarters from the top, WPEN hands SR to WP
    slUnknown = -1,   // a value no layout has: raw bits only
};

// The layout names the chip fact tables use ("common", "winbond", ...), and back.
[[nodiscard]] const char* StatusLayoutName(int32_t Id);
[[nodiscard]] std::optional<int32_t> StatusLayoutNamed(const std::string& Name);

struct TStatusRegisterInfo {
    const char* Name;   // "SR1"
    uint8_t ReadOpcode; // 0x05
    // How the register is written alone (0 = only together with SR1, or not at all).
    uint8_t WriteOpcode;
    std::array<const char*, 8> Bits; // bit 0 first; nullptr = reserved
    // Bits that can be set once and never cleared again.
    uint8_t OneTimeBits;
    // Bits the chip sets by itself (BUSY, WEL): never written.
    uint8_t VolatileBits;
};

// The values read from a chip: the registers of its layout in layout order, and for a part with a
// block-protection register the number of blocks it locks.
struct TStatusValues {
    std::array<uint8_t, 3> Registers{};
    // Registers after the first that answered (bit per register). One that drives nothing reads 0xFF,
    // a value those registers never hold: it is taken as 0x00 and never written.
    uint8_t Answered = 0x07;
    uint32_t LockedBlocks = 0;
    uint32_t Blocks = 0;

    bool operator==(const TStatusValues&) const = default;
};

// The memory a status value guards: [Begin, End); Begin == End for none. A block-protection register
// may lock blocks here and there: Scattered then, and the range spans them all.
struct TProtectedRange {
    uint32_t Begin = 0;
    uint32_t End = 0;
    bool Scattered = false;
    uint32_t LockedBlocks = 0; // when Scattered

    [[nodiscard]] bool Empty() const { return Begin == End; }
    bool operator==(const TProtectedRange&) const = default;
};

// Words for a range, from the language file: "top %s", "bottom %s", "the whole chip", "%d blocks".
struct TRangeWords {
    std::string Top = "top %s";
    std::string Bottom = "bottom %s";
    std::string Whole = "the whole chip";
    std::string Blocks = "%d locked blocks";
    std::string None = "nothing";
};

class TStatusLayout {
public:
    // The layout of a chip row's StatusLayout value; a value no layout has gives the raw-bit layout,
    // whose only change is clearing BP0..BP2.
    [[nodiscard]] static const TStatusLayout& Of(int32_t Id);

    int32_t Id = slUnknown;
    std::vector<TStatusRegisterInfo> Registers;
    // WRSR takes SR1 and SR2 as two value bytes.
    bool TwoByteWrite = false;
    // EWSR (0x50) enables the status write, as on SST parts.
    bool Ewsr = false;
    // The block-protection register (read 0x72) and its global unlock (0x98).
    bool BlockProtectionRegister = false;

    [[nodiscard]] bool Known() const { return Id != slUnknown; }
    [[nodiscard]] TProtectedRange ProtectedRange(const TStatusValues& Values, uint32_t Size) const;
    // The values with the whole protection scheme cleared (BP, TB, SEC, CMP, SRWD/SRP0, BPL); QE, the
    // lock bits and everything else keep their state.
    [[nodiscard]] TStatusValues Unprotected(const TStatusValues& Values) const;
    // Whether SRP0/SRWD/BPL hands the status register to the WP# pin.
    [[nodiscard]] bool WriteProtectPinEnabled(const TStatusValues& Values) const;
    // Whether SRP0 with SRP1 has locked the status registers whatever the pin (W25Q one-time lock).
    [[nodiscard]] bool LockedForGood(const TStatusValues& Values) const;
    // "BP=3", "BP=1, TB=1, CMP=1", "12 blocks": what guards the memory, for messages.
    [[nodiscard]] std::string ProtectionBits(const TStatusValues& Values) const;
    // The names of the one-time bits that writing To over From would set for good (empty: none).
    [[nodiscard]] std::vector<std::string> PermanentBits(const TStatusValues& From,
                                                         const TStatusValues& To) const;
    // "SR1=0x1C BUSY=0 WEL=0 BP0=1 ...": one line per register.
    [[nodiscard]] std::vector<std::string> Describe(const TStatusValues& Values) const;
    // Names a bit: "SR2.CMP" or "CMP"; nullopt when no register has it.
    [[nodiscard]] std::optional<std::pair<int, int>> FindBit(const std::string& Name) const;

private:
    // Where the protection bits sit: register index and bit (-1 = the part has none).
    struct TBitPlace {
        int Register = -1;
        int Bit = 0;
    };
    enum class TUnit { FractionOf64, WinbondBlocks, Blocks64K, Quarters };

    [[nodiscard]] unsigned Level(const TStatusValues& Values) const;
    [[nodiscard]] bool Flag(const TStatusValues& Values, TBitPlace Place) const;

    int BpShift = 2;
    int BpCount = 3;
    TUnit Unit = TUnit::FractionOf64;
    TBitPlace Tb, Sec, Cmp, Srp0;
    // Bits of SR1 and SR2 cleared to remove protection.
    std::array<uint8_t, 3> ProtectionMask{};

    friend struct TStatusLayoutTable;
};

// "0x600000-0x7FFFFF (top 1/4)", "nothing"; Words come from the language file.
[[nodiscard]] std::string RangeText(const TProtectedRange& Range, uint32_t Size, const TRangeWords& Words);
