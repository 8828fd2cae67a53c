// The commands of the emulated flash that change its cells or its status register.
#include "SimFlash.h"

#include "SimFlashOpcodes.h"

#include <algorithm>
#include <vector>

using namespace simflash;

namespace {

constexpr uint32_t SectorSize = 4096;
constexpr uint32_t Block32KSize = 32768;
constexpr uint32_t Block64KSize = 65536;

} // namespace

uint64_t TSimFlash::ProgramUs(std::size_t bytes) const {
    // The first byte costs the most; each further one its share of the rest of a whole page's time.
    const uint64_t first = std::min(config_.byteProgramUs, config_.pageProgramUs);
    if (bytes <= 1 || config_.page <= 1)
        return std::max<uint64_t>(1, first);
    const uint64_t further = std::min<uint64_t>(bytes, config_.page) - 1;
    return std::max<uint64_t>(1, first + (config_.pageProgramUs - first) * further / (config_.page - 1));
}

void TSimFlash::StartChange(uint32_t begin, uint32_t length, std::vector<uint8_t> data, uint64_t nowUs,
                            uint64_t durationUs) {
    pending_ = {true, begin, length, std::move(data), nowUs, nowUs + durationUs};
    StartOperation(nowUs, durationUs, true);
    clearWelWhenReady_ = true;
}

void TSimFlash::ApplyChange(uint32_t done) {
    pending_.active = false;
    if (done == 0)
        return;
    if (pending_.data.empty())
        EraseCells(pending_.begin, done);
    else
        ProgramCells(pending_.begin, pending_.data.data(), done);
}

void TSimFlash::EraseCells(uint32_t address, std::size_t length) {
    uint8_t* cells = memory_->Data();
    std::vector<std::pair<uint32_t, uint8_t>> kept;
    for (auto it = config_.stuckZeroBits.lower_bound(address);
         it != config_.stuckZeroBits.end() && it->first < address + length; ++it)
        kept.emplace_back(it->first, static_cast<uint8_t>(~cells[it->first] & it->second));
    std::fill(cells + address, cells + address + length, 0xFF);
    for (const auto& [keptAddress, zeros] : kept)
        cells[keptAddress] = static_cast<uint8_t>(cells[keptAddress] & ~zeros);
    memory_->Commit(address, length);
}

void TSimFlash::ProgramCells(uint32_t address, const uint8_t* data, std::size_t length) {
    uint8_t* cells = memory_->Data() + address;
    std::vector<std::pair<uint32_t, uint8_t>> stuck;
    for (auto it = config_.stuckBits.lower_bound(address);
         it != config_.stuckBits.end() && it->first < address + length; ++it)
        stuck.emplace_back(it->first, static_cast<uint8_t>(memory_->Data()[it->first] & it->second));
    for (std::size_t i = 0; i < length; ++i)
        cells[i] &= data[i];
    for (const auto& [stuckAddress, bits] : stuck)
        memory_->Data()[stuckAddress] |= bits;
    memory_->Commit(address, length);
}

void TSimFlash::WriteStatusRegister(const uint8_t* buffer, std::size_t length, bool statusWriteEnabled,
                                    uint64_t nowUs) {
    // Chip select must rise right after the value: one byte, or two (SR1 and SR2) on a chip with SR2;
    // 0x31 writes SR2 alone.
    const bool second = buffer[0] == WriteStatus2;
    const bool third = buffer[0] == WriteStatus3;
    if ((second && !config_.sr2) || (third && !config_.sr3))
        return;
    const std::size_t values = second || third ? 1 : (config_.sr2 && length == 3 ? 2 : 1);
    if (length != 1 + values || !(writeEnabled_ || statusWriteEnabled))
        return;
    if (StatusRegistersLocked())
        return;
    if (third) {
        // WPS, the drive strength and HOLD/RST follow the value; ADS is the chip's own.
        constexpr uint8_t Writable = 0xE6;
        statusRegister3_ = static_cast<uint8_t>((statusRegister3_ & ~Writable) | (buffer[1] & Writable));
    } else if (second) {
        WriteStatusRegister2(buffer[1]);
    } else {
        const uint8_t writable = WritableStatusBits();
        statusRegister_ = static_cast<uint8_t>((statusRegister_ & ~writable) | (buffer[1] & writable));
        if (values == 2)
            WriteStatusRegister2(buffer[2]);
    }
    StartOperation(nowUs, uint64_t{config_.statusWriteMs} * 1000, false);
    clearWelWhenReady_ = writeEnabled_;
}

bool TSimFlash::StatusRegistersLocked() const {
    const bool srp0 = (statusRegister_ & 0x80) != 0;
    const bool srp1 = config_.sr2 && (statusRegister2_ & 0x01) != 0;
    return srp0 && (!config_.wpPin || srp1);
}

uint8_t TSimFlash::StatusRegister3() const {
    if (config_.size > 16777216)
        return static_cast<uint8_t>((statusRegister3_ & ~0x01) | (addressing_.FourByteMode() ? 0x01 : 0x00));
    return statusRegister3_;
}

void TSimFlash::WriteStatusRegister2(uint8_t value) {
    // SRP1, QE and CMP follow the value; the security-register locks (bits 5-3) can only be set.
    constexpr uint8_t Writable = 0x43;
    constexpr uint8_t OneTime = 0x38;
    statusRegister2_ =
        static_cast<uint8_t>((statusRegister2_ & ~Writable) | (value & Writable) | (value & OneTime));
}

void TSimFlash::ProgramPage(const uint8_t* buffer, std::size_t length, uint32_t addressBytes,
                            uint64_t nowUs) {
    const std::size_t header = 1 + addressBytes;
    if (length < header + 1 || !writeEnabled_)
        return;
    const uint32_t address = addressing_.Address(buffer + 1, addressBytes);
    const std::size_t dataLength = length - header;
    if (config_.aai != 0) {
        // Chips that program by auto-address increment take 0x02 as a one-byte program.
        if (Overlaps(address, 1))
            return;
        StartChange(address, 1, {buffer[header]}, nowUs, ProgramUs(1));
        return;
    }
    const uint32_t page = config_.page;
    const uint32_t pageBase = address & ~(page - 1);
    if (Overlaps(pageBase, page))
        return;
    // Bytes past the end of the page wrap to its start; when more than a page is sent, the last
    // page's worth of bytes wins.
    std::vector<uint8_t> latch(page, 0xFF);
    const uint32_t offset = address - pageBase;
    for (std::size_t i = 0; i < dataLength; ++i)
        latch[(offset + i) & (page - 1)] = buffer[header + i];
    StartChange(pageBase, page, std::move(latch), nowUs, ProgramUs(dataLength));
}

void TSimFlash::EraseArea(uint8_t opcode, const uint8_t* buffer, std::size_t length, uint32_t addressBytes,
                          uint64_t nowUs) {
    if (!writeEnabled_)
        return;
    uint32_t begin = 0;
    uint32_t size = config_.size;
    uint64_t durationUs = uint64_t{config_.chipEraseMs} * 1000;
    if (opcode == ChipEraseC7 || opcode == ChipErase60) {
        const TRange guarded = ProtectedRange();
        if (length != 1 || guarded.begin != guarded.end)
            return; // refused while any block is guarded
    } else {
        if (length != 1 + addressBytes)
            return;
        const uint32_t unit = opcode == SectorErase     ? SectorSize
                              : opcode == BlockErase32K ? Block32KSize
                                                        : Block64KSize;
        size = std::min(unit, config_.size);
        begin = addressing_.Address(buffer + 1, addressBytes) & ~(size - 1);
        const uint32_t ms = opcode == SectorErase     ? config_.sectorEraseMs
                            : opcode == BlockErase32K ? config_.block32EraseMs
                                                      : config_.blockEraseMs;
        durationUs = uint64_t{ms} * 1000;
        if (Overlaps(begin, size))
            return;
    }
    StartChange(begin, size, {}, nowUs, durationUs);
}

void TSimFlash::ProgramAai(const uint8_t* buffer, std::size_t length, uint64_t nowUs) {
    const uint8_t opcode = buffer[0];
    const std::size_t group = config_.aai == 1 ? 1 : 2;
    if (config_.aai == 0 || opcode != (config_.aai == 1 ? AaiByteProgram : AaiWordProgram))
        return;
    std::size_t dataStart = 1;
    if (!aaiActive_) {
        // The first command carries the address and needs the write-enable latch.
        if (!writeEnabled_ || length != 4 + group)
            return;
        aaiAddress_ = Address24(buffer + 1) & (config_.size - 1) & ~static_cast<uint32_t>(group - 1);
        aaiActive_ = true;
        dataStart = 4;
    } else if (length != 1 + group) {
        return;
    }
    if (aaiAddress_ >= config_.size) {
        // The chip leaves AAI mode at the top of its memory.
        aaiActive_ = false;
        writeEnabled_ = false;
        return;
    }
    const uint64_t durationUs = ProgramUs(group);
    if (!Overlaps(aaiAddress_, static_cast<uint32_t>(group))) {
        pending_ = {true,
                    aaiAddress_,
                    static_cast<uint32_t>(group),
                    std::vector<uint8_t>(buffer + dataStart, buffer + dataStart + group),
                    nowUs,
                    nowUs + durationUs};
    }
    aaiAddress_ += static_cast<uint32_t>(group);
    StartOperation(nowUs, durationUs, true);
}
