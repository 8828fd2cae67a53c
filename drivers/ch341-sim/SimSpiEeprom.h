#pragma once

#include "SimConfig.h"
#include "SimMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A 25-series SPI EEPROM (25LC640, M95256, ...) on its four wires, as the data sheets describe it:
// READ 0x03, WRITE 0x02, WREN 0x06, WRDI 0x04, RDSR 0x05, WRSR 0x01, a 512-byte part with one address
// byte taking address bit 8 in bit 3 of READ and WRITE. A write goes into the page buffer, wrapping
// inside the page, and is stored by a self-timed write cycle that starts when chip select rises; while
// it runs only RDSR is answered (WIP set). Every write needs WEL, which the end of a write cycle, WRDI
// and a write the part refuses clear. BP1:BP0 guard the upper quarter, half or all of the array; WPEN
// with the WP pin low locks the status register.
class TSimSpiEeprom {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimSpiEeprom(const TSpiEepromConfig& config);

    void UpdateSettings(const TSpiEepromConfig& config);

    // One transaction: chip select falls at selectUs and each byte takes byteNs to clock.
    void Transfer(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs);

    [[nodiscard]] uint8_t Status(uint64_t nowUs);
    [[nodiscard]] uint64_t StatusReads() const { return statusReads_; }
    [[nodiscard]] uint32_t Size() const { return config_.size; }
    void CatchUp(uint64_t nowUs) { Settle(nowUs); }
    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    void Settle(uint64_t nowUs);
    [[nodiscard]] bool Protected(uint32_t address) const;
    // The opcode without the address bit a 512-byte part carries in it, and that bit.
    [[nodiscard]] uint8_t BaseOpcode(uint8_t opcode) const;
    [[nodiscard]] uint32_t FrameAddress(const uint8_t* frame) const;
    void Write(const uint8_t* frame, std::size_t length, uint64_t endUs);
    void WriteStatusRegister(const uint8_t* frame, std::size_t length, uint64_t endUs);

    TSpiEepromConfig config_;
    std::unique_ptr<TSimMemory> memory_;
    uint8_t status_ = 0; // BP0, BP1, WPEN
    bool writeEnabled_ = false;
    uint64_t busyUntil_ = 0;
    // What the running write cycle stores: address, byte; or the status register value.
    std::vector<std::pair<uint32_t, uint8_t>> pending_;
    int pendingStatus_ = -1;
    uint64_t statusReads_ = 0;
};
