/*
 * Turns the INI text of the emulated programmer into one TSimConfig per device. ParseSimDevices
 * splits device<n>.<section> names from plain ones, and ParseSections runs each key through a
 * handler found in the table that KeyTable builds once. Each handler reads its value through
 * TConfigReader, which throws a message naming section, key and value. Checks that combine keys,
 * busy times from the timing profile and joined image paths come only after all keys are read,
 * because handlers run in map order rather than file order. Last, no image file may be named by
 * two devices.
 */
#include "SimConfig.h"

#include "IniText.h"
#include "SimSpiEepromModels.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t MaxFlashSize = 256u << 20; // above 16 MiB by EN4B or the 4-byte commands

[[noreturn]] void Fail(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& why) {
    // Every parse error goes through here and gives messages such as: [spi] page = '300': the page
    // size must be a power of two.
    throw std::runtime_error("[" + section + "] " + key + " = '" + value + "': " + why);
}

// Decimal, or hexadecimal with a 0x prefix.
std::optional<uint64_t> ParseNumber(const std::string& text) {
    // Text longer than 20 characters is refused at once; 20 decimal digits is the width of
    // UINT64_MAX, and strtoull reports anything larger through ERANGE.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    int base = 10;
    std::string digits = text;
    // The size test keeps a bare "0x" in base 10, where its x fails the digit check, so a
    // hexadecimal digit string is never empty.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text.substr(2);
    }
    // Each character is checked before strtoull runs, because strtoull would also accept a sign or
    // leading spaces and would stop quietly at trailing junk.
    for (char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok)
            return std::nullopt;
    }
    // errno is cleared first so that only an overflow from this call is seen.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    if (errno == ERANGE)
        return std::nullopt;
    return value;
}

// Bare hexadecimal bytes such as "EF4017".
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text) {
    // Two characters make one byte, so an odd or empty text is refused; each pair goes through
    // ParseNumber with a 0x prefix, so "EF4017" yields EF, 40, 17 and "EG" fails.
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto byte = ParseNumber("0x" + text.substr(i, 2));
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*byte));
    }
    return bytes;
}

bool IsPowerOfTwo(uint64_t value) {
    // Clearing the lowest set bit leaves zero only when a single bit was set, e.g. 4096 & 4095 = 0
    // but 96 & 95 = 64; zero itself is excluded.
    return value != 0 && (value & (value - 1)) == 0;
}

std::string JoinPath(const std::string& baseDir, const std::string& path) {
    // An empty path stays empty, so an unset image remains unset, and a path starting with / is
    // kept as it is; otherwise "a.bin" under "cfg" or "cfg/" becomes "cfg/a.bin".
    if (path.empty() || path[0] == '/' || baseDir.empty())
        return path;
    return baseDir.back() == '/' ? baseDir + path : baseDir + "/" + path;
}

// Gives one key's handler typed access to its value and turns every bad value into an exception
// through Fail.
class TConfigReader {
public:
    TConfigReader(const std::string& section, const std::string& key, const std::string& value)
        : section_(section), key_(key), value_(value) {}

    // Both bounds are inclusive; the error text shows the range in decimal even when the value was
    // written in hexadecimal.
    [[nodiscard]] uint64_t Number(uint64_t min, uint64_t max) const {
        const auto number = ParseNumber(value_);
        if (!number)
            Fail(section_, key_, value_, "not a number (decimal, or hexadecimal with 0x)");
        if (*number < min || *number > max)
            Fail(section_, key_, value_,
                 "out of range " + std::to_string(min) + " to " + std::to_string(max));
        return *number;
    }
    [[nodiscard]] uint32_t U32(uint64_t min, uint64_t max) const {
        // Callers pass a max that fits in 32 bits, so the narrowing keeps the value.
        return static_cast<uint32_t>(Number(min, max));
    }
    // Any number up to UINT32_MAX is read, with 0 as false and any other value as true; words such
    // as yes are rejected as not a number.
    [[nodiscard]] bool Flag() const { return Number(0, UINT32_MAX) != 0; }
    [[noreturn]] void Reject(const std::string& why) const { Fail(section_, key_, value_, why); }
    [[nodiscard]] const std::string& Text() const { return value_; }

private:
    // The reader holds references, not copies, so it must not outlive its strings; ParseSections
    // builds one as a temporary for a single handler call.
    const std::string& section_;
    const std::string& key_;
    const std::string& value_;
};

constexpr uint64_t MaxMs = 3600000;    // an hour
constexpr uint64_t MaxUs = 1000000000; // a thousand seconds

// Splits the value on spaces, commas and tabs into address:mask items; masks for a repeated
// address are ORed, so "0x10:0x01, 0x10:0x80" leaves bits[0x10] = 0x81.
void ReadBitList(const TConfigReader& reader, uint32_t flashSize, std::map<uint32_t, uint8_t>& bits) {
    std::string list = reader.Text();
    for (char& c : list) {
        if (c == ',' || c == '\t')
            c = ' ';
    }
    // Runs of separators give empty items, which are skipped, so "1:2,  3:4" reads as two items.
    std::size_t start = 0;
    while (start < list.size()) {
        auto end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        const auto colon = item.find(':');
        const auto address = colon == std::string::npos ? std::nullopt : ParseNumber(item.substr(0, colon));
        const auto mask = colon == std::string::npos ? std::nullopt : ParseNumber(item.substr(colon + 1));
        // Only the 256 MiB ceiling can be checked here, since the flash size may come from a key
        // handled later; CheckBitList tests the real size after all keys.
        if (!address || !mask || *address >= flashSize || *mask > 0xFF)
            reader.Reject(
                "expected a list of address:mask with an address below 256 MiB and a mask up to 0xFF, "
                "got '" +
                item + "'");
        bits[static_cast<uint32_t>(*address)] |= static_cast<uint8_t>(*mask);
    }
}

// Copies the named part's size and any fixed word organisation; setting present is what later
// tells FinishMicrowire that the section is in use.
void ReadMicrowireModel(const TConfigReader& reader, TMicrowireConfig& microwire) {
    const auto part = MicrowirePartNamed(reader.Text());
    if (!part)
        reader.Reject("expected a 93-series part such as 93C46, 93LC66B or AT93C86");
    microwire.present = true;
    microwire.model = reader.Text();
    microwire.size = part->size;
    microwire.fixedOrg = part->fixedOrg;
}

// A part whose suffix fixes its word size has no ORG pin to set otherwise.
void FinishMicrowire(TMicrowireConfig& microwire, const std::string& baseDir) {
    // Without a model, giving org or an image is an error, while an untouched section leaves the
    // Microwire chip absent.
    if (!microwire.present) {
        if (microwire.orgGiven || !microwire.image.empty())
            throw std::runtime_error(
                "[microwire] model: missing; name the 93-series part, e.g. model = 93C66");
        return;
    }
    // An org that matches the part's fixed width is accepted, e.g. org = 16 on a part fixed at 16;
    // only a mismatch throws.
    if (microwire.fixedOrg && microwire.orgGiven && *microwire.fixedOrg != microwire.org)
        throw std::runtime_error("[microwire] org = '" + std::to_string(microwire.org) +
                                 "': " + microwire.model + " is organised in " +
                                 std::to_string(*microwire.fixedOrg) + "-bit words only");
    // For a part with a fixed organisation the org key is optional, and the part's width replaces
    // the default.
    if (microwire.fixedOrg)
        microwire.org = *microwire.fixedOrg;
    microwire.image = JoinPath(baseDir, microwire.image);
}

using TKeyHandler = std::function<void(const TConfigReader&, TSimConfig&)>;

// Keys that override a busy time of the timing profile, with the field each one sets.
struct TTimedKey {
    const char* section;
    const char* key;
    // In each entry of TimedKeys exactly one of the two member pointers is set, naming a field of
    // the flash or of the 24-series EEPROM configuration.
    uint32_t TSpiConfig::*spiField;
    uint32_t TEepromConfig::*eepromField;
};

// This one list both registers handlers in KeyTable and tells ParseSections which busy times fall
// back to the timing profile when their key is absent.
constexpr TTimedKey TimedKeys[] = {
    {"spi", "page_program_us", &TSpiConfig::pageProgramUs, nullptr},
    {"spi", "byte_program_us", &TSpiConfig::byteProgramUs, nullptr},
    {"spi", "sector_erase_ms", &TSpiConfig::sectorEraseMs, nullptr},
    {"spi", "block32_erase_ms", &TSpiConfig::block32EraseMs, nullptr},
    {"spi", "block_erase_ms", &TSpiConfig::blockEraseMs, nullptr},
    {"spi", "chip_erase_ms", &TSpiConfig::chipEraseMs, nullptr},
    {"spi", "status_write_ms", &TSpiConfig::statusWriteMs, nullptr},
    {"eeprom", "write_cycle_ms", nullptr, &TEepromConfig::writeCycleMs},
};

TKeyHandler TimedKeyHandler(const TTimedKey& timed) {
    // The unit suffix picks the cap: _us keys may reach 1000000000 microseconds and _ms keys
    // 3600000 ms, while eeprom write_cycle_ms is held to 1000 ms by the min below.
    const uint64_t max = std::string(timed.key).ends_with("_us") ? MaxUs : MaxMs;
    return [timed, max](const TConfigReader& r, TSimConfig& c) {
        if (timed.spiField != nullptr)
            c.spi.*timed.spiField = r.U32(0, max);
        else
            c.eeprom.*timed.eepromField = r.U32(0, std::min<uint64_t>(max, 1000));
    };
}

// The identification keys of [spi] besides rems: every answer a chip may give, or not give.
void AddIdentityKeys(std::map<std::string, TKeyHandler>& Spi) {
    // none marks an empty socket (present false) and silent a chip that does not answer 0x9F;
    // otherwise up to eight 7F bank bytes precede three ID bytes, e.g. 7F7F9D2016 gives jedecBank
    // 2 and jedec 9D 20 16, and EF4017 gives bank 0.
    Spi["jedec"] = [](const TConfigReader& r, TSimConfig& c) {
        const std::string text = LowerAscii(r.Text());
        c.spi.present = text != "none";
        c.spi.identity.jedecSilent = text == "silent";
        if (text == "none" || text == "silent")
            return;
        const auto bytes = ParseHexBytes(r.Text());
        // With fewer than three bytes bank stays 0, so the all_of range is empty and the size test
        // below does the rejecting.
        const size_t bank = bytes && bytes->size() >= 3 ? bytes->size() - 3 : 0;
        const bool continued = bytes && std::all_of(bytes->begin(), bytes->begin() + static_cast<long>(bank),
                                                    [](uint8_t b) { return b == 0x7F; });
        if (!bytes || bytes->size() < 3 || bank > 8 || !continued)
            r.Reject("expected three bytes in hexadecimal such as EF4017, after up to eight 7F continuation "
                     "bytes (7F7F9D2016), or none (empty socket) or silent (no answer to 0x9F)");
        c.spi.identity.jedecBank = static_cast<uint8_t>(bank);
        c.spi.jedec = {(*bytes)[bank], (*bytes)[bank + 1], (*bytes)[bank + 2]};
    };
    Spi["res"] = [](const TConfigReader& r, TSimConfig& c) {
        if (LowerAscii(r.Text()) == "none") {
            // none stores an empty byte list rather than clearing the field; any other value must
            // be one or two bytes, since ParseHexBytes refuses empty text.
            c.spi.identity.res = std::vector<uint8_t>{};
            return;
        }
        const auto bytes = ParseHexBytes(r.Text());
        if (!bytes || bytes->size() > 2)
            r.Reject("expected one byte (16) or a manufacturer/device pair (EF16) in hexadecimal, or none");
        c.spi.identity.res = *bytes;
    };
    Spi["id15"] = [](const TConfigReader& r, TSimConfig& c) {
        if (LowerAscii(r.Text()) == "none") {
            c.spi.identity.oldId.reset();
            return;
        }
        const auto bytes = ParseHexBytes(r.Text());
        if (!bytes || bytes->size() != 2)
            r.Reject("expected two bytes in hexadecimal such as 1F60, or none");
        c.spi.identity.oldId = std::array<uint8_t, 2>{(*bytes)[0], (*bytes)[1]};
    };
    Spi["sfdp"] = [](const TConfigReader& r, TSimConfig& c) {
        const std::string name = LowerAscii(r.Text());
        if (name != "auto" && name != "none")
            r.Reject("expected auto or none");
        c.spi.identity.sfdp = name == "auto";
    };
}

const std::map<std::string, std::map<std::string, TKeyHandler>>& KeyTable() {
    // Built once on the first call as a function-local static, then shared read-only by every
    // later parse.
    static const std::map<std::string, std::map<std::string, TKeyHandler>> table = [] {
        std::map<std::string, std::map<std::string, TKeyHandler>> keys{
            {"programmer",
             {
                 {"present", [](const TConfigReader& r, TSimConfig& c) { c.programmer.present = r.Flag(); }},
                 {"realtime",
                  [](const TConfigReader& r, TSimConfig& c) { c.programmer.realtime = r.Flag(); }},
                 {"spi_hz",
                  [](const TConfigReader& r, TSimConfig& c) { c.programmer.spiHz = r.U32(1000, 100000000); }},
                 {"usb_roundtrip_us", [](const TConfigReader& r,
                                         TSimConfig& c) { c.programmer.usbRoundtripUs = r.U32(0, 1000000); }},
                 {"usb_packet_us", [](const TConfigReader& r,
                                      TSimConfig& c) { c.programmer.usbPacketUs = r.U32(0, 1000000); }},
                 {"devices", [](const TConfigReader& r,
                                TSimConfig& c) { c.programmer.devices = r.U32(1, MaxSimDevices); }},
                 {"serial",
                  [](const TConfigReader& r, TSimConfig& c) {
                      // The limit counts bytes of the text as given.
                      if (r.Text().size() > 63)
                          r.Reject("longer than 63 characters");
                      c.programmer.serial = r.Text();
                  }},
                 {"timing",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const auto profile = TimingProfileNamed(r.Text());
                      if (!profile)
                          r.Reject("expected typical or max");
                      c.programmer.timing = *profile;
                  }},
             }},
            {"spi_eeprom",
             {
                 {"model",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const auto model = SpiEepromModelNamed(r.Text());
                      if (!model)
                          r.Reject("not a 25-series EEPROM of the chip database, e.g. 25LC640");
                      c.spiEeprom.present = true;
                      c.spiEeprom.model = model->name;
                      c.spiEeprom.size = model->size;
                      c.spiEeprom.page = model->page;
                      c.spiEeprom.addressBytes = model->addressBytes;
                  }},
                 {"image", [](const TConfigReader& r, TSimConfig& c) { c.spiEeprom.image = r.Text(); }},
                 {"write_cycle_ms",
                  [](const TConfigReader& r, TSimConfig& c) { c.spiEeprom.writeCycleMs = r.U32(0, 1000); }},
                 {"status",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const uint32_t status = r.U32(0, 0xFF);
                      // ~0x8C keeps every bit but 2, 3 and 7, so 0x84 passes while 0x02 is
                      // refused.
                      if ((status & ~0x8Cu) != 0)
                          r.Reject("only BP0 (0x04), BP1 (0x08) and WPEN (0x80) can be set");
                      c.spiEeprom.status = static_cast<uint8_t>(status);
                  }},
                 {"wp", [](const TConfigReader& r, TSimConfig& c) { c.spiEeprom.wpLow = r.Flag(); }},
             }},
            {"spi",
             {
                 {"rems",
                  [](const TConfigReader& r, TSimConfig& c) {
                      if (LowerAscii(r.Text()) == "none") {
                          c.spi.rems.reset();
                          return;
                      }
                      const auto bytes = ParseHexBytes(r.Text());
                      if (!bytes || bytes->size() != 2)
                          r.Reject("expected two bytes in hexadecimal such as EF16, or none");
                      c.spi.rems = std::array<uint8_t, 2>{(*bytes)[0], (*bytes)[1]};
                  }},
                 {"size",
                  [](const TConfigReader& r, TSimConfig& c) {
                      // From 64 bytes to 256 MiB inclusive and a power of two, e.g. 0x800000 for 8
                      // MiB.
                      c.spi.size = r.U32(64, MaxFlashSize);
                      if (!IsPowerOfTwo(c.spi.size))
                          r.Reject("the size must be a power of two");
                  }},
                 {"page",
                  [](const TConfigReader& r, TSimConfig& c) {
                      // Whether the page fits the flash needs the final size, so that is checked
                      // in ParseSections.
                      c.spi.page = r.U32(1, 4096);
                      if (!IsPowerOfTwo(c.spi.page))
                          r.Reject("the page size must be a power of two");
                  }},
                 {"aai", [](const TConfigReader& r, TSimConfig& c) { c.spi.aai = r.U32(0, 2); }},
                 {"addr4",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const std::string name = LowerAscii(r.Text());
                      if (name == "en4b")
                          c.spi.addr4 = TAddr4Method::en4b;
                      else if (name == "opcodes")
                          c.spi.addr4 = TAddr4Method::opcodes;
                      else if (name == "both")
                          c.spi.addr4 = TAddr4Method::both;
                      else
                          r.Reject("expected en4b, opcodes or both");
                  }},
                 {"status", [](const TConfigReader& r,
                               TSimConfig& c) { c.spi.status = static_cast<uint8_t>(r.U32(0, 0xFF)); }},
                 {"image", [](const TConfigReader& r, TSimConfig& c) { c.spi.image = r.Text(); }},
                 {"ewsr", [](const TConfigReader& r, TSimConfig& c) { c.spi.ewsr = r.Flag(); }},
                 {"block_protect",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const std::string name = LowerAscii(r.Text());
                      if (name != "tb_sec" && name != "bp3" && name != "bp3_tb")
                          r.Reject("expected tb_sec, bp3 or bp3_tb");
                      c.spi.blockProtect = name == "bp3"      ? TBlockProtect::Bp3
                                           : name == "bp3_tb" ? TBlockProtect::Bp3Tb
                                                              : TBlockProtect::TopBottomSector;
                  }},
                 {"sr2", [](const TConfigReader& r, TSimConfig& c) { c.spi.sr2 = r.Flag(); }},
                 {"status2", [](const TConfigReader& r,
                                TSimConfig& c) { c.spi.status2 = static_cast<uint8_t>(r.U32(0, 0xFF)); }},
                 {"sr3", [](const TConfigReader& r, TSimConfig& c) { c.spi.sr3 = r.Flag(); }},
                 {"status3", [](const TConfigReader& r,
                                TSimConfig& c) { c.spi.status3 = static_cast<uint8_t>(r.U32(0, 0xFF)); }},
                 {"wp_pin", [](const TConfigReader& r, TSimConfig& c) { c.spi.wpPin = r.U32(0, 1) != 0; }},
             }},
            {"eeprom",
             {
                 {"model", [](const TConfigReader& r, TSimConfig& c) { c.eeprom.model = r.U32(0, 13); }},
                 {"image", [](const TConfigReader& r, TSimConfig& c) { c.eeprom.image = r.Text(); }},
                 {"write_protect",
                  [](const TConfigReader& r, TSimConfig& c) { c.eeprom.writeProtect = r.Flag(); }},
                 {"page",
                  [](const TConfigReader& r, TSimConfig& c) {
                      const uint32_t page = r.U32(8, 256);
                      // page is at least 8 here, so the test never sees zero and accepts 8, 16 and
                      // so on up to 256.
                      if ((page & (page - 1)) != 0)
                          r.Reject("expected a power of two from 8 to 256");
                      c.eeprom.page = page;
                  }},
             }},
            {"microwire",
             {
                 {"model", [](const TConfigReader& r, TSimConfig& c) { ReadMicrowireModel(r, c.microwire); }},
                 {"org",
                  [](const TConfigReader& r, TSimConfig& c) {
                      // U32 admits 8 to 16 and the test narrows that to the two widths; orgGiven
                      // lets FinishMicrowire tell an explicit org from the default.
                      c.microwire.org = r.U32(8, 16);
                      if (c.microwire.org != 8 && c.microwire.org != 16)
                          r.Reject("expected 8 or 16");
                      c.microwire.orgGiven = true;
                  }},
                 {"image", [](const TConfigReader& r, TSimConfig& c) { c.microwire.image = r.Text(); }},
                 {"write_cycle_ms",
                  [](const TConfigReader& r, TSimConfig& c) { c.microwire.writeCycleMs = r.U32(0, 1000); }},
             }},
            {"faults",
             {
                 {"unplug_after_transfers",
                  [](const TConfigReader& r, TSimConfig& c) {
                      // Read as a full 64-bit number, unlike the 32-bit keys, up to half of
                      // UINT64_MAX.
                      c.unplugAfterTransfers = r.Number(0, UINT64_MAX / 2);
                  }},
                 {"stuck_busy", [](const TConfigReader& r, TSimConfig& c) { c.spi.stuckBusy = r.Flag(); }},
                 {"stuck_bits", [](const TConfigReader& r,
                                   TSimConfig& c) { ReadBitList(r, MaxFlashSize, c.spi.stuckBits); }},
                 {"unerasable_bits",
                  [](const TConfigReader& r, TSimConfig& c) {
                      ReadBitList(r, MaxFlashSize, c.spi.stuckZeroBits);
                  }},
                 {"unplug_during_transfer",
                  [](const TConfigReader& r, TSimConfig& c) {
                      c.unplugDuringTransfer = r.Number(0, UINT64_MAX / 2);
                  }},
             }},
        };
        // The timed keys join the literal table afterwards; keys[...] creates a section map if
        // missing, and this adds write_cycle_ms to eeprom.
        for (const TTimedKey& timed : TimedKeys)
            keys[timed.section][timed.key] = TimedKeyHandler(timed);
        AddIdentityKeys(keys["spi"]);
        return keys;
    }();
    return table;
}

void CheckBitList(const std::map<uint32_t, uint8_t>& bits, const char* key, uint32_t flashSize) {
    // The map is ordered by address, so the last entry is the highest and one comparison covers
    // every entry; an empty list passes.
    if (!bits.empty() && bits.rbegin()->first >= flashSize)
        throw std::runtime_error(std::string("[faults] ") + key + ": address " +
                                 std::to_string(bits.rbegin()->first) + " lies beyond the flash size " +
                                 std::to_string(flashSize));
}

} // namespace

std::optional<TTimingProfile> TimingProfileNamed(const std::string& text) {
    const std::string name = LowerAscii(text);
    if (name == "typical")
        return TTimingProfile::Typical;
    if (name == "max")
        return TTimingProfile::Max;
    return std::nullopt;
}

void ApplyTimingProfile(TTimingProfile profile, uint32_t flashSize, TSpiConfig& spi, TEepromConfig& eeprom) {
    // W25Q64FV-class figures; chip erase grows with the size (2.5 s per MiB typical, 12.5 s at most),
    // 24-series EEPROMs store a page in 5 ms, slower parts in up to 10 ms.
    const bool max = profile == TTimingProfile::Max;
    spi.pageProgramUs = max ? 3000 : 700;
    spi.byteProgramUs = max ? 50 : 30;
    spi.sectorEraseMs = max ? 400 : 45;
    spi.block32EraseMs = max ? 1600 : 120;
    spi.blockEraseMs = max ? 2000 : 150;
    // Chip erase grows with size: 8 MiB typical gives 8388608 * 2500 / 1048576 = 20000 ms, the
    // header's default, and a 64-byte part computes 0 and gets 1 ms. The product is formed in 64
    // bits because 256 MiB * 12500 does not fit in 32.
    spi.chipEraseMs =
        static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{flashSize} * (max ? 12500 : 2500) / (1u << 20)));
    spi.statusWriteMs = max ? 15 : 10;
    eeprom.writeCycleMs = max ? 10 : 5;
}

namespace {

using TSections = std::map<std::string, std::map<std::string, std::string>>;

TSimConfig ParseSections(const TSections& sections, const std::string& baseDir,
                         TTimingProfile fallbackProfile) {
    TSimConfig config;
    // The fallback profile holds unless [programmer] timing replaces it during the key loop.
    config.programmer.timing = fallbackProfile;
    std::set<std::string> given;
    const auto& table = KeyTable();
    // Sections and keys arrive in std::map order, not file order, so no handler may rely on
    // another key; anything that combines keys is done after this loop.
    for (const auto& [section, keys] : sections) {
        const auto knownSection = table.find(section);
        if (knownSection == table.end())
            throw std::runtime_error("unknown section [" + section + "]");
        for (const auto& [key, value] : keys) {
            const auto handler = knownSection->second.find(key);
            if (handler == knownSection->second.end())
                throw std::runtime_error("unknown key '" + key + "' in section [" + section + "]");
            handler->second(TConfigReader(section, key, value), config);
            // given records section.key so that the steps below can tell explicit values from
            // defaults.
            given.insert(section + "." + key);
        }
    }
    TSpiConfig profileSpi;
    TEepromConfig profileEeprom;
    // The profile is applied to scratch configs with the final timing and flash size, then copied
    // only into timed fields whose key was absent, so an explicit busy time always overrides the
    // profile.
    ApplyTimingProfile(config.programmer.timing, config.spi.size, profileSpi, profileEeprom);
    for (const TTimedKey& timed : TimedKeys) {
        if (given.contains(std::string(timed.section) + "." + timed.key))
            continue;
        if (timed.spiField != nullptr)
            config.spi.*timed.spiField = profileSpi.*timed.spiField;
        else
            config.eeprom.*timed.eepromField = profileEeprom.*timed.eepromField;
    }
    // SST parts and their kin, the ones that program by auto-address increment, have EWSR.
    if (!given.contains("spi.ewsr"))
        config.spi.ewsr = config.spi.aai != 0;
    // Fault addresses are checked here against the real size, e.g. stuck_bits = 0x800000:1 fails
    // for an 8 MiB flash.
    CheckBitList(config.spi.stuckBits, "stuck_bits", config.spi.size);
    CheckBitList(config.spi.stuckZeroBits, "unerasable_bits", config.spi.size);
    // Both values are powers of two, so a page no larger than the flash divides it evenly.
    if (config.spi.page > config.spi.size)
        throw std::runtime_error("[spi] page: the page size " + std::to_string(config.spi.page) +
                                 " exceeds the flash size " + std::to_string(config.spi.size));
    config.spi.image = JoinPath(baseDir, config.spi.image);
    // Any spi_eeprom key, even image alone, requires model, since only model sets present.
    const bool spiEepromGiven = std::any_of(
        given.begin(), given.end(), [](const std::string& key) { return key.starts_with("spi_eeprom."); });
    if (spiEepromGiven && !config.spiEeprom.present)
        throw std::runtime_error("[spi_eeprom] needs model, the part's name such as 25LC640");
    // The 25-series part has no TimedKeys entry, so its default write cycle is the profile's
    // 24-series figure: 5 ms typical, 10 ms max.
    if (!given.contains("spi_eeprom.write_cycle_ms"))
        config.spiEeprom.writeCycleMs = profileEeprom.writeCycleMs;
    config.spiEeprom.image = JoinPath(baseDir, config.spiEeprom.image);
    config.eeprom.image = JoinPath(baseDir, config.eeprom.image);
    FinishMicrowire(config.microwire, baseDir);
    // A part that never ends its write cycle is the Microwire form of a chip that stays busy.
    config.microwire.stuckBusy = config.spi.stuckBusy;
    // The same faults reach a 25-series EEPROM in the flash's place.
    config.spiEeprom.stuckBusy = config.spi.stuckBusy;
    // The 25-series EEPROM takes over stuck_bits but not unerasable_bits.
    config.spiEeprom.stuckBits = config.spi.stuckBits;
    return config;
}

// "device<n>.<section>": n and the section; nothing for a plain section name.
std::optional<std::pair<uint32_t, std::string>> DeviceSection(const std::string& name) {
    // One or two digits must follow device: device3.spi gives 3 and spi, device03.spi also gives
    // 3, while device.spi, device123.spi and device3 stay plain section names and later fail as
    // unknown.
    constexpr std::string_view prefix = "device";
    const auto dot = name.find('.');
    if (!name.starts_with(prefix) || dot == std::string::npos || dot == prefix.size() ||
        dot > prefix.size() + 2)
        return std::nullopt;
    uint32_t index = 0;
    for (std::size_t i = prefix.size(); i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        index = index * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    return std::pair{index, name.substr(dot + 1)};
}

// Two emulated chips writing one file would corrupt each other's content.
void CheckImagesApart(const std::vector<TSimConfig>& configs) {
    // owners maps each image path to the first device naming it; paths are compared as text after
    // JoinPath.
    std::map<std::string, std::size_t> owners;
    for (std::size_t index = 0; index < configs.size(); ++index) {
        const TSimConfig& config = configs[index];
        for (const std::string* image :
             {&config.spi.image, &config.eeprom.image, &config.spiEeprom.image, &config.microwire.image}) {
            if (image->empty())
                continue;
            const auto [owner, fresh] = owners.emplace(*image, index);
            // A device may use one path for several of its own chips; only a second device naming
            // it throws.
            if (!fresh && owner->second != index)
                throw std::runtime_error("devices " + std::to_string(owner->second) + " and " +
                                         std::to_string(index) + " both name the image '" + *image +
                                         "': each device needs its own");
        }
    }
}

} // namespace

std::vector<TSimConfig> ParseSimDevices(const std::string& text, const std::string& baseDir,
                                        TTimingProfile fallbackProfile) {
    const TIniText ini(text);
    TSections own;
    std::map<uint32_t, TSections> others;
    for (const auto& [name, keys] : ini.Sections()) {
        // Sections named device<n>.<section> are grouped by n; every other section belongs to
        // device 0.
        if (const auto device = DeviceSection(name))
            others[device->first][device->second] = keys;
        else
            own[name] = keys;
    }
    std::vector<TSimConfig> configs{ParseSections(own, baseDir, fallbackProfile)};
    // Device 0's [programmer] devices sets how many devices exist, so the plain sections must
    // parse first.
    const uint32_t count = configs.front().programmer.devices;
    for (const auto& [index, sections] : others)
        if (index == 0 || index >= count)
            throw std::runtime_error("sections [device" + std::to_string(index) +
                                     ".*]: [programmer] devices = " + std::to_string(count) +
                                     " offers device" +
                                     (count == 1 ? " 0 only" : "s 1 to " + std::to_string(count - 1)) +
                                     " with sections of their own");
    const auto shared = own.find("programmer");
    for (uint32_t index = 1; index < count; ++index) {
        // operator[] yields an empty set for a device without sections of its own, which then runs
        // on defaults plus the shared programmer keys.
        TSections sections = others[index];
        if (sections["programmer"].contains("devices"))
            throw std::runtime_error("[device" + std::to_string(index) +
                                     ".programmer] devices: the number of devices belongs to [programmer]");
        // try_emplace keeps any key the device's own programmer section already set; devices and
        // serial are never inherited.
        if (shared != own.end())
            for (const auto& [key, value] : shared->second)
                if (key != "devices" && key != "serial")
                    sections["programmer"].try_emplace(key, value);
        try {
            configs.push_back(ParseSections(sections, baseDir, fallbackProfile));
        } catch (const std::exception& error) {
            // The device index is prepended so the message points at that device's sections.
            throw std::runtime_error("device " + std::to_string(index) + ": " + error.what());
        }
        // Set directly, since the device's own devices key is refused and the shared one is not
        // inherited.
        configs.back().programmer.devices = count;
    }
    // Runs only once every device has parsed, because a clash always involves two configs.
    CheckImagesApart(configs);
    return configs;
}

TSimConfig ParseSimConfig(const std::string& text, const std::string& baseDir,
                          TTimingProfile fallbackProfile) {
    // Every device is parsed and checked, the image check included, and only device 0 is returned.
    return ParseSimDevices(text, baseDir, fallbackProfile).front();
}
