#include "SpiEepromAccess.h"

#include "SpiCommands.h"
#include "SpiPageBatch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace SpiEeprom {

namespace {

bool Send(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Frame) {
    return Api.SpiTransfer(Index, SpiChipSelect, static_cast<uint32_t>(Frame.size()), Frame.data()) != 0;
}

bool SendOpcode(const TDriverApi& Api, uint32_t Index, uint8_t Opcode) {
    std::array<uint8_t, 1> frame{Opcode};
    return Send(Api, Index, frame);
}

// Opcode and address at the start of Frame; the header's length.
uint32_t PutHeader(const TChipInfo& Chip, uint8_t Command, uint32_t Address, uint8_t* Frame) {
    const uint32_t bytes = AddressBytes(Chip);
    Frame[0] = Opcode(Chip, Command, Address);
    for (uint32_t i = 0; i < bytes; ++i)
        Frame[1 + i] = static_cast<uint8_t>(Address >> (8 * (bytes - 1 - i)));
    return 1 + bytes;
}

// The write cycle the parts' data sheets guarantee (25LC640, M95xxx, AT25xxx: 5 ms at most): the driver
// looks at the status after it, so a page normally needs one status read; a slower part costs more reads.
constexpr uint32_t WriteCycleUs = 5000;

TWriteOutcome WriteBatched(const TSpiBatchEntry& Batch, uint32_t Index, const TChipInfo& Chip,
                           uint32_t Address, std::span<const uint8_t> Data) {
    TSpiPageCommands commands;
    commands.WriteEnable = WriteEnable;
    commands.PageProgram = Write;
    commands.ReadStatus = ReadStatus;
    commands.WriteDisable = WriteDisable;
    commands.AddressBytes = AddressBytes(Chip);
    commands.AddressBit8InOpcode = Opcode(Chip, Write, 0x100) != Write;
    commands.PageSize = static_cast<uint32_t>(std::max(Chip.SectorSize, 1));
    commands.WaitUs = WriteCycleUs;
    commands.PollLimit = SpiWaitReadyLimit;
    const int32_t result = SpiProgramPagesBatched(Batch, Index, Address, Data, commands);
    return result == 1                    ? TWriteOutcome::Written
           : result == SpiProgramTimedOut ? TWriteOutcome::TimedOut
                                          : TWriteOutcome::Failed;
}

} // namespace

uint32_t AddressBytes(const TChipInfo& Chip) {
    return static_cast<uint32_t>(std::clamp(Chip.AddressBytes, 1, 3));
}

uint8_t Opcode(const TChipInfo& Chip, uint8_t Command, uint32_t Address) {
    if (AddressBytes(Chip) == 1 && Chip.Size > 256)
        return static_cast<uint8_t>(Command | ((Address >> 8) & 1) << 3);
    return Command;
}

bool Usable(const TChipInfo& Chip) {
    if (Chip.AddressBytes < 1 || Chip.AddressBytes > 3 || Chip.Size <= 0 || Chip.SectorSize <= 0)
        return false;
    const int64_t reach = Chip.AddressBytes == 1 ? 512 : int64_t{1} << (8 * Chip.AddressBytes);
    return Chip.Size <= reach && Chip.Size % Chip.SectorSize == 0 &&
           static_cast<uint32_t>(Chip.SectorSize) + 4 <= DRIVER_MAX_SPI_TRANSFER;
}

bool ReadData(const TDriverApi& Api, uint32_t Index, const TChipInfo& Chip, uint32_t Address,
              std::span<uint8_t> Out) {
    const uint32_t header = 1 + AddressBytes(Chip);
    std::vector<uint8_t> frame(DRIVER_MAX_SPI_TRANSFER);
    size_t done = 0;
    while (done < Out.size()) {
        const uint32_t piece =
            std::min<uint32_t>(static_cast<uint32_t>(Out.size() - done), DRIVER_MAX_SPI_TRANSFER - header);
        const uint32_t at = Address + static_cast<uint32_t>(done);
        std::fill(frame.begin(), frame.end(), 0xFF);
        PutHeader(Chip, Read, at, frame.data());
        if (!Send(Api, Index, std::span(frame.data(), header + piece)))
            return false;
        std::copy_n(frame.begin() + header, piece, Out.begin() + static_cast<std::ptrdiff_t>(done));
        done += piece;
    }
    return true;
}

int ReadStatusRegister(const TDriverApi& Api, uint32_t Index) {
    std::array<uint8_t, 2> frame{ReadStatus, 0xFF};
    return Send(Api, Index, frame) ? frame[1] : -1;
}

bool WaitReady(const TDriverApi& Api, uint32_t Index) {
    return SpiWaitReady(Api, Index, ReadStatus);
}

void SendWriteDisable(const TDriverApi& Api, uint32_t Index) {
    SendOpcode(Api, Index, WriteDisable);
}

TWriteOutcome WriteData(const TDriverApi& Api, uint32_t Index, const TChipInfo& Chip, uint32_t Address,
                        std::span<const uint8_t> Data, const TSpiBatchEntry& Batch) {
    if (Batch != nullptr)
        return WriteBatched(Batch, Index, Chip, Address, Data);
    const auto page = static_cast<uint32_t>(std::max(Chip.SectorSize, 1));
    std::vector<uint8_t> frame(DRIVER_MAX_SPI_TRANSFER);
    size_t done = 0;
    while (done < Data.size()) {
        const uint32_t at = Address + static_cast<uint32_t>(done);
        const uint32_t piece =
            std::min<uint32_t>(page - at % page, static_cast<uint32_t>(Data.size() - done));
        if (!SendOpcode(Api, Index, WriteEnable))
            return TWriteOutcome::Failed;
        const uint32_t header = PutHeader(Chip, Write, at, frame.data());
        std::copy_n(Data.begin() + static_cast<std::ptrdiff_t>(done), piece, frame.begin() + header);
        if (!Send(Api, Index, std::span(frame.data(), header + piece)))
            return TWriteOutcome::Failed;
        if (!WaitReady(Api, Index))
            return TWriteOutcome::TimedOut;
        done += piece;
    }
    return TWriteOutcome::Written;
}

std::string StatusText(int Status) {
    if (Status < 0)
        return "unreadable";
    static const char* const hex = "0123456789ABCDEF";
    std::string text = std::string("0x") + hex[(Status >> 4) & 15] + hex[Status & 15] + " (";
    std::string bits;
    for (const auto& [bit, name] :
         {std::pair{BlockProtect0, "BP0"}, {BlockProtect1, "BP1"}, {WriteProtectEnable, "WPEN"}})
        if ((Status & bit) != 0)
            bits += std::string(bits.empty() ? "" : " ") + name;
    return text + (bits.empty() ? "not protected" : bits) + ")";
}

} // namespace SpiEeprom
