#pragma once

#include "SimAddressMode.h"
#include "SimIdentity.h"
#include "SimMicrowire.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything the emulated programmer can be told by its INI file. Defaults are those of a programmer
// with an 8 MiB W25Q64-class flash and a 24C02 in its socket, with the typical busy times of their data
// sheets.

// Which column of the data sheets the busy times come from: typical, or the guaranteed maximum a
// program has to wait for.
enum class TTimingProfile { Typical, Max };

struct TProgrammerConfig {
    bool present = true;
    bool realtime = false;
    uint32_t spiHz = 1500000;
    // One USB exchange (bulk OUT, the answering IN) costs the round trip once ...
    uint32_t usbRoundtripUs = 1000;
    // ... and this for every 32-byte segment it carries; calibrated so that a bulk read moves about
    // 127 KB/s, as measured on real CH341A boards.
    uint32_t usbPacketUs = 70;
    TTimingProfile timing = TTimingProfile::Typical;
    // How many programmers the library offers (device indices 0 to devices - 1), and this one's serial
    // number as the device list shows it ("" for none).
    uint32_t devices = 1;
    std::string serial;
};

// How a flash's status register guards its memory.
enum class TBlockProtect {
    TopBottomSector, // BP2-BP0 in bits 4-2, TB (bit 5) for the bottom, SEC (bit 6) for 4 KiB units
    Bp3,             // BP3-BP0 in bits 5-2, from the top only
    Bp3Tb,           // BP3-BP0 in bits 5-2 counting 64 KiB blocks, TB (bit 6) for the bottom: W25Q256-style
};

// The SPI flash in the socket. Identity fields decide whether a re-read configuration describes the same
// chip (which then keeps its content and state) or a new one.
struct TSpiConfig {
    bool present = true;
    std::array<uint8_t, 3> jedec{0xEF, 0x40, 0x17};
    std::optional<std::array<uint8_t, 2>> rems = std::array<uint8_t, 2>{0xEF, 0x16};
    uint32_t size = 8388608;
    uint32_t page = 256;
    uint32_t aai = 0; // 0 none, 1 byte mode (0xAF), 2 word mode (0xAD)
    // Above 16 MiB: how the part reaches the upper addresses (EN4B/EX4B, the 4-byte commands, or both).
    TAddr4Method addr4 = TAddr4Method::both;
    uint8_t status = 0x00;
    std::string image;

    // 1 = EWSR (0x50) enables the next status write, as on SST parts; other families ignore it.
    bool ewsr = false;
    TBlockProtect blockProtect = TBlockProtect::TopBottomSector;
    // A second status register (read with 0x35, written with 0x31 or as the second byte of 0x01); its
    // CMP bit (6) turns the guarded area into the rest of the chip.
    bool sr2 = false;
    uint8_t status2 = 0x00;
    // A third status register (read 0x15, written 0x11): WPS, drive strength, HOLD/RST; on a part above
    // 16 MiB its bit 0 (ADS) shows the address mode.
    bool sr3 = false;
    uint8_t status3 = 0x00;
    // The level of the WP# pin: false holds it low, so with SRP0 (SRWD, BPL) set the status registers
    // cannot be written. Not part of the chip's identity: a re-read configuration moves the pin only.
    bool wpPin = true;

    uint32_t pageProgramUs = 700;  // a whole page
    uint32_t byteProgramUs = 30;   // the first byte of a program; each further byte costs its share
    uint32_t sectorEraseMs = 45;   // 0x20, 4 KiB
    uint32_t block32EraseMs = 120; // 0x52, 32 KiB
    uint32_t blockEraseMs = 150;   // 0xD8, 64 KiB
    uint32_t chipEraseMs = 20000;
    uint32_t statusWriteMs = 10;

    // Identification beyond jedec and rems, so that any chip's answers can be played (SimIdentity.h).
    TSimIdentity identity;

    bool stuckBusy = false;
    std::map<uint32_t, uint8_t> stuckBits;     // address -> bits that never program to 0
    std::map<uint32_t, uint8_t> stuckZeroBits; // address -> bits that never erase to 1

    [[nodiscard]] bool SameChip(const TSpiConfig& other) const {
        return present == other.present && jedec == other.jedec && rems == other.rems && size == other.size &&
               page == other.page && aai == other.aai && status == other.status && image == other.image &&
               ewsr == other.ewsr && blockProtect == other.blockProtect && sr2 == other.sr2 &&
               status2 == other.status2 && addr4 == other.addr4 && identity == other.identity &&
               sr3 == other.sr3 && status3 == other.status3;
    }
};

struct TEepromConfig {
    uint32_t model = 1;
    std::string image;
    uint32_t writeCycleMs = 5;
    // The part's page in bytes (0: the usual page of the size); a page write wraps within it.
    uint32_t page = 0;
    bool writeProtect = false;

    [[nodiscard]] bool SameChip(const TEepromConfig& other) const {
        return model == other.model && image == other.image && page == other.page;
    }
};

// A 25-series SPI EEPROM in the SPI socket; when present it takes the flash's place.
struct TSpiEepromConfig {
    bool present = false;
    std::string model; // the part's name, as the chip database lists it
    uint32_t size = 0;
    uint32_t page = 0;
    uint32_t addressBytes = 0;
    std::string image;
    uint32_t writeCycleMs = 5;
    uint8_t status = 0x00; // BP0, BP1 and WPEN (bits 2, 3, 7) at power-up
    bool wpLow = false;    // the WP pin held low: with WPEN set the status register cannot be written
    // [faults] stuck_busy and stuck_bits, taken over from the flash's faults: a write cycle that never
    // ends, and bits that never store a 0.
    bool stuckBusy = false;
    std::map<uint32_t, uint8_t> stuckBits;

    [[nodiscard]] bool SameChip(const TSpiEepromConfig& other) const {
        return present == other.present && model == other.model && image == other.image &&
               status == other.status;
    }
};

struct TSimConfig {
    TProgrammerConfig programmer;
    TSpiConfig spi;
    TSpiEepromConfig spiEeprom;
    TEepromConfig eeprom;
    TMicrowireConfig microwire;
    uint64_t unplugAfterTransfers = 0; // 0 = never
    uint64_t unplugDuringTransfer = 0; // 0 = never
};

// The busy times of a profile for a flash of the given size (chip erase grows with the size).
void ApplyTimingProfile(TTimingProfile profile, uint32_t flashSize, TSpiConfig& spi, TEepromConfig& eeprom);

// "typical" or "max"; empty when the text names neither.
[[nodiscard]] std::optional<TTimingProfile> TimingProfileNamed(const std::string& text);

// Parses INI text. Relative image paths are taken relative to baseDir (when not empty). Busy times not
// given come from the profile named by [programmer] timing, else from fallbackProfile. Unknown sections
// or keys and out-of-range values throw std::runtime_error with a message naming the key and value.
[[nodiscard]] TSimConfig ParseSimConfig(const std::string& text, const std::string& baseDir = {},
                                        TTimingProfile fallbackProfile = TTimingProfile::Typical);

// The most programmers one library offers.
constexpr uint32_t MaxSimDevices = 16;

// Every programmer the INI text offers, device 0 first. [programmer] devices = N offers N of them;
// device 0 is what the plain sections describe, device n >= 1 what its [device<n>.<section>] sections
// describe on top of the built-in defaults, with the [programmer] keys of device 0 (but devices and
// serial) unless [device<n>.programmer] says otherwise. Two devices never share an image file. Throws
// like ParseSimConfig; a fault in a device's sections names the device.
[[nodiscard]] std::vector<TSimConfig>
ParseSimDevices(const std::string& text, const std::string& baseDir = {},
                TTimingProfile fallbackProfile = TTimingProfile::Typical);
