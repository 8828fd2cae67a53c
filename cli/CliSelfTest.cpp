#include "CliSelfTest.h"

#include "AsciiText.h"
#include "SpiCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t DeviceIndex = 0;
constexpr uint32_t ReadLength = 64 * 1024;
// The largest read frame the programmer carries in one transfer, less the command and address bytes.
constexpr uint32_t SpiReadChunk = 3932;
constexpr uint32_t SpiFrameOverhead = 4;
constexpr uint32_t EepromReadChunk = 4096;
constexpr uint8_t OpRead = 0x03;
constexpr uint8_t OpReadId = 0x9F;
// 24C01 addressing (device byte 0xA0, one address byte), which any 24-series part would answer.
constexpr uint32_t ProbeModel = 0;
constexpr const char* UsbDevices = "/sys/bus/usb/devices";

class TReport {
public:
    void Info(const std::string& Text) { std::printf("     %s\n", Text.c_str()); }
    void Check(bool Agrees, const std::string& Text) {
        std::printf("%s %s\n", Agrees ? "ok  " : "FAIL", Text.c_str());
        Disagreements += Agrees ? 0 : 1;
    }
    int Disagreements = 0;
};

std::string Hex(const uint8_t* Bytes, std::size_t Count) {
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < Count; ++i) {
        std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", Bytes[i]);
        text += cell;
    }
    return text;
}

std::string FirstLine(const std::filesystem::path& File) {
    std::ifstream in(File);
    std::string line;
    std::getline(in, line);
    return line;
}

// Where the programmer sits on USB and its release number, as the kernel lists it.
std::string UsbLocation(const std::string& DriverName) {
    if (ascii::ToLower(DriverName).find("ch341sim") != std::string::npos)
        return "emulated programmer, no USB device";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(UsbDevices, error)) {
        const auto& path = entry.path();
        if (FirstLine(path / "idVendor") != "1a86" || FirstLine(path / "idProduct") != "5512")
            continue;
        const std::string release = FirstLine(path / "bcdDevice");
        std::string version = release;
        if (release.size() == 4)
            version = std::to_string(std::stoi(release.substr(0, 2), nullptr, 16)) + "." + release.substr(2);
        return "1a86:5512 on bus " + FirstLine(path / "busnum") + " device " + FirstLine(path / "devnum") +
               ", port path " + path.filename().string() + ", release " + version;
    }
    return "no 1a86:5512 listed in " + std::string(UsbDevices);
}

using TClock = std::chrono::steady_clock;

// Reads the first bytes of the SPI flash; empty on a failed transfer.
std::vector<uint8_t> ReadSpi(const TDriverApi& Api, uint32_t Length) {
    std::vector<uint8_t> data;
    std::vector<uint8_t> frame(SpiReadChunk + SpiFrameOverhead);
    for (uint32_t address = 0; address < Length; address += SpiReadChunk) {
        const uint32_t count = std::min(SpiReadChunk, Length - address);
        if (SpiRead(Api, DeviceIndex, address, count, frame, OpRead) == 0)
            return {};
        data.insert(data.end(), frame.begin(), frame.begin() + count);
    }
    return data;
}

std::vector<uint8_t> ReadEeprom(const TDriverApi& Api, uint32_t Model, uint32_t Length) {
    std::vector<uint8_t> data(Length);
    for (uint32_t address = 0; address < Length; address += EepromReadChunk) {
        const uint32_t count = std::min(EepromReadChunk, Length - address);
        if (Api.ReadEeprom(DeviceIndex, Model, address, count, data.data() + address) == 0)
            return {};
    }
    return data;
}

void CheckJedecId(const TDriverApi& Api, const std::optional<TSelfTestChip>& Chip, TReport& Report) {
    std::array<std::array<uint8_t, 3>, 3> ids{};
    bool read = true;
    std::string text;
    for (auto& id : ids) {
        std::array<uint8_t, 8> buffer{};
        read = read && SpiReadId(Api, DeviceIndex, buffer, OpReadId) != 0;
        std::copy_n(buffer.begin(), 3, id.begin());
        text += (text.empty() ? "" : ", ") + Hex(id.data(), 3);
    }
    const bool equal = ids[0] == ids[1] && ids[1] == ids[2];
    Report.Check(read && equal, "JEDEC ID read three times: " + text + (equal ? " (equal)" : " (differ)"));
    const bool blank = ids[0] == std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF} ||
                       ids[0] == std::array<uint8_t, 3>{0x00, 0x00, 0x00};
    Report.Check(!blank, blank ? "no SPI flash answered the JEDEC ID command" : "an SPI flash answered");
    if (Chip && Chip->JedecId)
        Report.Check(ids[0] == *Chip->JedecId, Chip->Name + " has JEDEC ID " + Hex(Chip->JedecId->data(), 3));
}

void CheckReadsAgree(const TDriverApi& Api, const std::optional<TSelfTestChip>& Chip, TReport& Report) {
    const bool eeprom = Chip && Chip->Eeprom;
    const uint32_t length = Chip && Chip->Size > 0 ? std::min(Chip->Size, ReadLength) : ReadLength;
    const auto start = TClock::now();
    const std::vector<uint8_t> first =
        eeprom ? ReadEeprom(Api, Chip->EepromModel, length) : ReadSpi(Api, length);
    const std::vector<uint8_t> second =
        eeprom ? ReadEeprom(Api, Chip->EepromModel, length) : ReadSpi(Api, length);
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    const std::string what = "the first " + std::to_string(length) + " bytes read twice";
    if (first.empty() || second.empty()) {
        Report.Check(false, what + ": a read failed");
        return;
    }
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
    if (differ.first != first.end()) {
        char at[16];
        std::snprintf(at, sizeof at, "0x%06zX", static_cast<std::size_t>(differ.first - first.begin()));
        Report.Check(false, what + ": they differ, first at " + at);
    } else {
        Report.Check(true, what + ": equal");
    }
    char text[160];
    std::snprintf(text, sizeof text, "both reads took %.3f s (%.1f KB/s)", seconds,
                  2.0 * length / seconds / 1000);
    Report.Info(text);
    if (!eeprom) {
        // Every byte is clocked, commands and addresses included; the USB time counts as clock time, so
        // the real clock is at least this fast.
        const uint32_t frames = (length + SpiReadChunk - 1) / SpiReadChunk;
        const double bits = 2.0 * 8 * (length + frames * SpiFrameOverhead);
        std::snprintf(text, sizeof text, "SPI clock estimate from the timing: at least %.0f kHz",
                      bits / seconds / 1000);
        Report.Info(text);
    }
}

void CheckEepromProbe(const TDriverApi& Api, const std::optional<TSelfTestChip>& Chip, TReport& Report) {
    uint8_t byte = 0;
    if (Chip && Chip->Eeprom) {
        const bool answered = Api.ReadEeprom(DeviceIndex, Chip->EepromModel, 0, 1, &byte) != 0;
        Report.Check(answered, std::string("EEPROM probe: ") + Chip->Name +
                                   (answered ? " answered" : " did not answer"));
        return;
    }
    const bool answered = Api.ReadEeprom(DeviceIndex, ProbeModel, 0, 1, &byte) != 0;
    Report.Check(!answered, answered ? "EEPROM probe of the empty I2C socket: something answered"
                                     : "EEPROM probe of the empty I2C socket: no answer, as it should be");
}

} // namespace

bool RunSelfTest(const TDriverApi& Api, const std::string& DriverName,
                 const std::optional<TSelfTestChip>& Chip) {
    TReport report;
    std::printf("vellcrest-cli selftest\n");
    report.Info("driver: " + DriverName);
    report.Check(true, "programmer found");
    report.Info("USB: " + UsbLocation(DriverName));
    if (Chip)
        report.Info("chip: " + Chip->Name);
    if (!Chip || !Chip->Eeprom)
        CheckJedecId(Api, Chip, report);
    CheckReadsAgree(Api, Chip, report);
    CheckEepromProbe(Api, Chip, report);
    if (report.Disagreements == 0)
        std::printf("result: every check agrees\n");
    else
        std::printf("result: %d check(s) disagree\n", report.Disagreements);
    return report.Disagreements == 0;
}
