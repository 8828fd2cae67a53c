#include "CliSfdpChip.h"

#include "SfdpChip.h"
#include "SpiCommands.h"
#include "TCliHost.h"

#include <cstdio>

bool NamesSfdpChip(const std::string& Chip) {
    return Chip == "SFDP" || Chip == "sfdp";
}

bool SelectSfdpChip(TCliHost& Host, std::string& Why) {
    const TDriverApi& api = Host.Link.DriverApi();
    TChipIdAnswers answers;
    const bool transferred = ProbeChipIds(
        [&api](std::span<uint8_t> Frame) {
            return Frame.size() <= DRIVER_MAX_SPI_TRANSFER &&
                   api.SpiTransfer(0, SpiChipSelect, static_cast<uint32_t>(Frame.size()), Frame.data()) != 0;
        },
        answers);
    const auto chip = transferred ? SfdpChipInfo(answers) : std::nullopt;
    if (!chip) {
        Why = !transferred ? "the programmer did not answer"
              : answers.Sfdp.Present
                  ? "the chip's parameter table describes no chip this program can handle"
                  : "the chip in the socket has no parameter table (SFDP)" +
                        (answers.Sfdp.Note.empty() ? std::string() : ": " + answers.Sfdp.Note);
        return false;
    }
    Host.Chip = TSelectedChip{};
    Host.Chip.Family = ctSpiFlash25;
    Host.Chip.ChipInfo = *chip;
    Host.Buffer.SetDataLength(0);
    Host.Buffer.SetGrowthFillByte(0xFF);
    Host.Buffer.SetDataLength(Host.Chip.ChipInfo.Size);
    Host.Chip.BufferSize = Host.Buffer.DataLength();
    const char* mode = Host.Chip.ChipInfo.AddressMode == amThreeByte  ? "3-byte"
                       : Host.Chip.ChipInfo.AddressMode == amSwitched ? "3/4-byte (EN4B)"
                                                                      : "4-byte";
    std::fprintf(stderr,
                 "%s: %d bytes, sector erase 0x%02X (%d bytes), block erase 0x%02X, %s addresses; "
                 "from SFDP, not a database chip\n",
                 SfdpChipName, Host.Chip.ChipInfo.Size, Host.Chip.ChipInfo.SE, Host.Chip.ChipInfo.SectorSize,
                 Host.Chip.ChipInfo.BE, mode);
    return true;
}
