#pragma once

#include "SimConfig.h"
#include "SimMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// An SPI NOR flash chip as seen on its four wires. Each Transfer is one transaction under one chip
// select: bytes shifted in are replaced by the bytes the chip shifts out (0xFF where it does not drive
// the line). Commands with a lasting effect take hold when the chip select is released and keep the
// chip busy for their configured time, measured on the caller's clock.
class TSimFlash {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimFlash(const TSpiConfig& config);

    // Takes over timings and fault settings from a re-read configuration of the same chip.
    void UpdateSettings(const TSpiConfig& config);

    void Transfer(uint8_t* buffer, std::size_t length, uint64_t nowUs);

    // Power lost: the write-enable latch, a running operation, AAI mode and deep power-down are gone.
    void PowerCycle();

    [[nodiscard]] uint8_t Status(uint64_t nowUs);
    [[nodiscard]] uint64_t StatusReads() const { return statusReads_; }
    [[nodiscard]] uint32_t Size() const { return config_.size; }

    // Direct access to the cells, as a programming jig would have; writes replace bytes outright.
    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    struct TRange {
        uint32_t begin;
        uint32_t end;
    };

    void Settle(uint64_t nowUs);
    void StartOperation(uint64_t nowUs, uint64_t durationUs, bool stickyBusy);
    [[nodiscard]] bool Busy(uint64_t nowUs) const { return nowUs < busyUntil_; }
    [[nodiscard]] TRange ProtectedRange() const;
    [[nodiscard]] bool Overlaps(uint32_t begin, uint32_t length) const;
    [[nodiscard]] uint8_t WritableStatusBits() const { return config_.aai != 0 ? 0xBC : 0xFC; }
    [[nodiscard]] uint64_t ByteProgramUs(std::size_t bytes) const;

    void ReadData(uint8_t* buffer, std::size_t length, std::size_t dataStart);
    void ProgramPage(const uint8_t* buffer, std::size_t length, uint64_t nowUs);
    void EraseArea(uint8_t opcode, const uint8_t* buffer, std::size_t length, uint64_t nowUs);
    void WriteStatusRegister(const uint8_t* buffer, std::size_t length, bool statusWriteEnabled,
                             uint64_t nowUs);
    void ProgramAai(const uint8_t* buffer, std::size_t length, uint64_t nowUs);
    void AnswerIdentification(uint8_t opcode, uint8_t* buffer, std::size_t length);
    // ANDs data into the cells (programming only clears bits, stuck bits stay set) and writes back.
    void ProgramCells(uint32_t address, const uint8_t* data, std::size_t length);

    TSpiConfig config_;
    std::unique_ptr<TSimMemory> memory_;
    uint8_t statusRegister_;
    bool writeEnabled_ = false;
    bool statusWriteEnabled_ = false; // EWSR: valid for the next transaction only
    bool clearWelWhenReady_ = false;
    uint64_t busyUntil_ = 0;
    bool deepPowerDown_ = false;
    bool aaiActive_ = false;
    uint32_t aaiAddress_ = 0;
    uint64_t statusReads_ = 0;
};
