#pragma once

#include "SimConfig.h"
#include "SimMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// An SPI NOR flash chip as seen on its four wires. Each Transfer is one transaction under one chip
// select: bytes shifted in are replaced by the bytes the chip shifts out (0xFF where it does not drive
// the line). As on a real part, a command is judged when its opcode has been clocked in (a busy chip
// ignores everything but a status read), a command with a lasting effect takes hold only when the chip
// select rises right after its last byte, and the cells change when the busy time is over, not before.
class TSimFlash {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimFlash(const TSpiConfig& config);

    // Takes over timings and fault settings from a re-read configuration of the same chip.
    void UpdateSettings(const TSpiConfig& config);

    // One transaction: chip select falls at selectUs and each byte takes byteNs to clock (0: the whole
    // transaction happens at selectUs).
    void Transfer(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs = 0);

    // Power lost at nowUs: a program or erase still running is left half done, and the write-enable
    // latch, AAI mode and deep power-down are gone. Without a time, the running operation completes.
    void PowerCycle(uint64_t nowUs = UINT64_MAX);

    // Lets the chip's time run to nowUs: an operation that has ended leaves its cells changed.
    void CatchUp(uint64_t nowUs) { Settle(nowUs); }

    [[nodiscard]] uint8_t Status(uint64_t nowUs);
    [[nodiscard]] uint64_t StatusReads() const { return statusReads_; }
    [[nodiscard]] uint32_t Size() const { return config_.size; }
    // Whether EN4B has switched the chip to four address bytes (until EX4B or power is lost).
    [[nodiscard]] bool FourByteMode() const { return addressing_.FourByteMode(); }

    // Direct access to the cells, as a programming jig would have; writes replace bytes outright.
    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    struct TRange {
        uint32_t begin;
        uint32_t end;
    };

    // A program or erase accepted but not yet over: what the cells become when its time has run.
    struct TPendingChange {
        bool active = false;
        uint32_t begin = 0;
        uint32_t length = 0;
        std::vector<uint8_t> data; // the bytes to program; empty for an erase
        uint64_t startUs = 0;
        uint64_t endUs = 0;
    };

    void Settle(uint64_t nowUs);
    void StartOperation(uint64_t nowUs, uint64_t durationUs, bool stickyBusy);
    void StartChange(uint32_t begin, uint32_t length, std::vector<uint8_t> data, uint64_t nowUs,
                     uint64_t durationUs);
    // Carries out the first `done` bytes of the pending change.
    void ApplyChange(uint32_t done);
    [[nodiscard]] bool Busy(uint64_t nowUs) const { return nowUs < busyUntil_; }
    // The area the block-protect bits name, and the area guarded after CMP.
    [[nodiscard]] TRange BlockProtectRange() const;
    [[nodiscard]] TRange ProtectedRange() const;
    [[nodiscard]] bool Overlaps(uint32_t begin, uint32_t length) const;
    [[nodiscard]] uint8_t WritableStatusBits() const { return config_.aai != 0 ? 0xBC : 0xFC; }
    [[nodiscard]] uint64_t ProgramUs(std::size_t bytes) const;

    void ReadData(uint8_t* buffer, std::size_t length, uint32_t addressBytes, uint32_t dummyBytes);
    void ProgramPage(const uint8_t* buffer, std::size_t length, uint32_t addressBytes, uint64_t nowUs);
    void EraseArea(uint8_t opcode, const uint8_t* buffer, std::size_t length, uint32_t addressBytes,
                   uint64_t nowUs);
    void WriteStatusRegister(const uint8_t* buffer, std::size_t length, bool statusWriteEnabled,
                             uint64_t nowUs);
    void WriteStatusRegister2(uint8_t value);
    // Whether SRP0 (SRWD, BPL) with the WP# pin low, or SRP0 with SRP1 (locked for good), keeps every
    // status register as it is.
    [[nodiscard]] bool StatusRegistersLocked() const;
    [[nodiscard]] uint8_t StatusRegister3() const;
    void ProgramAai(const uint8_t* buffer, std::size_t length, uint64_t nowUs);
    void AnswerIdentification(uint8_t opcode, uint8_t* buffer, std::size_t length);
    void AnswerStatus(uint8_t* buffer, std::size_t length, uint64_t selectUs, uint64_t byteNs);
    // ANDs data into the cells (programming only clears bits, stuck bits stay set) and writes back.
    void ProgramCells(uint32_t address, const uint8_t* data, std::size_t length);
    // Sets the cells to 0xFF, but for bits that will not erase, and writes back.
    void EraseCells(uint32_t address, std::size_t length);

    TSpiConfig config_;
    std::unique_ptr<TSimMemory> memory_;
    uint8_t statusRegister_;
    uint8_t statusRegister2_;
    uint8_t statusRegister3_;
    bool writeEnabled_ = false;
    bool statusWriteEnabled_ = false; // EWSR: valid for the next transaction only
    bool clearWelWhenReady_ = false;
    uint64_t busyUntil_ = 0;
    TPendingChange pending_;
    bool deepPowerDown_ = false;
    bool aaiActive_ = false;
    uint32_t aaiAddress_ = 0;
    uint64_t statusReads_ = 0;
    TSimAddressMode addressing_;
};
