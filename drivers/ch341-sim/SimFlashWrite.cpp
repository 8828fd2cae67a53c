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

uint64_t TSimFlash::ByteProgramUs(std::size_t bytes) const {
    return std::max<uint64_t>(1, uint64_t{config_.pageProgramUs} * bytes / config_.page);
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
    if (length < 2 || !(writeEnabled_ || statusWriteEnabled))
        return;
    const uint8_t writable = WritableStatusBits();
    statusRegister_ = static_cast<uint8_t>((statusRegister_ & ~writable) | (buffer[1] & writable));
    StartOperation(nowUs, uint64_t{config_.statusWriteMs} * 1000, false);
    clearWelWhenReady_ = writeEnabled_;
}

void TSimFlash::ProgramPage(const uint8_t* buffer, std::size_t length, uint64_t nowUs) {
    if (length < 5 || !writeEnabled_)
        return;
    const uint32_t address = Address24(buffer + 1) & (config_.size - 1);
    const std::size_t dataLength = length - 4;
    if (config_.aai != 0) {
        // Chips that program by auto-address increment take 0x02 as a one-byte program.
        if (Overlaps(address, 1))
            return;
        ProgramCells(address, buffer + 4, 1);
        StartOperation(nowUs, ByteProgramUs(1), true);
        clearWelWhenReady_ = true;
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
        latch[(offset + i) & (page - 1)] = buffer[4 + i];
    ProgramCells(pageBase, latch.data(), page);
    StartOperation(nowUs, config_.pageProgramUs, true);
    clearWelWhenReady_ = true;
}

void TSimFlash::EraseArea(uint8_t opcode, const uint8_t* buffer, std::size_t length, uint64_t nowUs) {
    if (!writeEnabled_)
        return;
    uint32_t begin = 0;
    uint32_t size = config_.size;
    uint64_t durationUs = uint64_t{config_.chipEraseMs} * 1000;
    if (opcode == ChipEraseC7 || opcode == ChipErase60) {
        if (ProtectedRange().end != 0)
            return; // refused while any block is guarded
    } else {
        if (length < 4)
            return;
        const uint32_t unit = opcode == SectorErase     ? SectorSize
                              : opcode == BlockErase32K ? Block32KSize
                                                        : Block64KSize;
        size = std::min(unit, config_.size);
        begin = Address24(buffer + 1) & (config_.size - 1) & ~(size - 1);
        durationUs = uint64_t{opcode == SectorErase ? config_.sectorEraseMs : config_.blockEraseMs} * 1000;
        if (Overlaps(begin, size))
            return;
    }
    std::fill(memory_->Data() + begin, memory_->Data() + begin + size, 0xFF);
    memory_->Commit(begin, size);
    StartOperation(nowUs, durationUs, true);
    clearWelWhenReady_ = true;
}

void TSimFlash::ProgramAai(const uint8_t* buffer, std::size_t length, uint64_t nowUs) {
    const uint8_t opcode = buffer[0];
    const std::size_t group = config_.aai == 1 ? 1 : 2;
    if (config_.aai == 0 || opcode != (config_.aai == 1 ? AaiByteProgram : AaiWordProgram))
        return;
    std::size_t dataStart = 1;
    if (!aaiActive_) {
        // The first command carries the address and needs the write-enable latch.
        if (!writeEnabled_ || length < 4 + group)
            return;
        aaiAddress_ = Address24(buffer + 1) & (config_.size - 1) & ~static_cast<uint32_t>(group - 1);
        aaiActive_ = true;
        dataStart = 4;
    } else if (length < 1 + group) {
        return;
    }
    if (aaiAddress_ >= config_.size) {
        // The chip leaves AAI mode at the top of its memory.
        aaiActive_ = false;
        writeEnabled_ = false;
        return;
    }
    if (!Overlaps(aaiAddress_, static_cast<uint32_t>(group)))
        ProgramCells(aaiAddress_, buffer + dataStart, group);
    aaiAddress_ += static_cast<uint32_t>(group);
    StartOperation(nowUs, ByteProgramUs(group), true);
}
