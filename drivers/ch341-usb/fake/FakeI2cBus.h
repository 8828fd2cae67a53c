#pragma once

#include "EepromAddressing.h"
#include "SimConfig.h"
#include "SimEeprom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One device-byte transaction on the fake's I2C bus, as a logic analyser would list it.
struct TI2cTransaction {
    uint8_t device = 0;
    bool acknowledged = false;
    std::vector<uint8_t> written; // bytes after the device byte
    std::size_t read = 0;
};

// A page write the EEPROM stored, with its start address and length.
struct TEepromPageWrite {
    uint32_t address = 0;
    uint32_t length = 0;
};

// The I2C bus behind the fake programmer with a 24-series EEPROM on it, byte by byte as the chip sees
// it: device byte with block bits and address pins, word address, a page buffer that wraps within its
// page, the write cycle during which the chip does not acknowledge its device byte, and sequential
// reads. The cells and the part's size and page come from the emulated programmer's EEPROM model.
class TFakeI2cBus {
public:
    // `present` false: an empty socket, no byte is ever acknowledged.
    TFakeI2cBus(const TEepromConfig& config, bool present,
                TEepromAddressing addressing = TEepromAddressing::Standard);

    void Start();
    // True when the byte was acknowledged.
    bool Write(uint8_t byte, uint64_t nowUs);
    [[nodiscard]] uint8_t Read();
    void Stop(uint64_t nowUs);

    [[nodiscard]] TSimEeprom& Chip() { return chip_; }
    [[nodiscard]] uint32_t PageSize() const { return page_; }
    [[nodiscard]] const std::vector<TI2cTransaction>& Transactions() const { return transactions_; }
    [[nodiscard]] const std::vector<TEepromPageWrite>& PageWrites() const { return pageWrites_; }
    // Device bytes refused because a write cycle was running.
    [[nodiscard]] std::size_t BusyRefusals() const { return busyRefusals_; }
    void ClearLog();

private:
    enum class TPhase { Idle, DeviceByte, WordAddress, WriteData, ReadData, Ignored };

    [[nodiscard]] bool AcceptDevice(uint8_t byte, uint64_t nowUs);

    TEepromConfig config_;
    bool present_;
    TSimEeprom chip_;
    uint32_t size_;
    uint32_t page_;
    uint32_t addressBytes_;
    std::array<int8_t, 3> deviceBits_; // device-byte bits 3-1: a pin or an address bit

    TPhase phase_ = TPhase::Idle;
    uint32_t pointer_ = 0;
    uint32_t addressLeft_ = 0;
    uint32_t writeStart_ = 0;
    uint32_t writeCount_ = 0;
    std::vector<uint8_t> pageBuffer_;
    uint64_t busyUntilUs_ = 0;

    std::vector<TI2cTransaction> transactions_;
    std::vector<TEepromPageWrite> pageWrites_;
    std::size_t busyRefusals_ = 0;
};
