#include "SfdpChip.h"

#include <cstdio>

namespace {

std::string CapacityText(uint64_t Bytes) {
    char text[48];
    if (Bytes >= (1u << 20))
        std::snprintf(text, sizeof text, "%llu MB (SFDP)", static_cast<unsigned long long>(Bytes >> 20));
    else
        std::snprintf(text, sizeof text, "%llu KB (SFDP)", static_cast<unsigned long long>(Bytes >> 10));
    return text;
}

} // namespace

std::optional<TChipInfo> SfdpChipInfo(const TChipIdAnswers& Answers) {
    const TSfdpFacts& sfdp = Answers.Sfdp;
    if (!sfdp.Present || sfdp.EraseTypes.empty() || sfdp.DensityBytes == 0 ||
        sfdp.DensityBytes > static_cast<uint64_t>(LargestSpiFlash))
        return std::nullopt;
    TChipInfo chip;
    chip.ChipName = SfdpChipName;
    chip.Manufacture = SfdpChipMaker;
    chip.ChipSize = CapacityText(sfdp.DensityBytes);
    chip.Size = static_cast<int32_t>(sfdp.DensityBytes);
    chip.ChipType = 0;
    if (Answers.JedecAnswered) {
        chip.ManufactureID = Answers.Jedec[0];
        chip.TypeID = Answers.Jedec[1];
        chip.CapacityID = Answers.Jedec[2];
    }
    // The erase types come smallest first: the smallest erases sectors, the largest blocks.
    chip.SectorSize = static_cast<int32_t>(sfdp.EraseTypes.front().Size);
    chip.SE = sfdp.EraseTypes.front().Opcode;
    chip.BE = sfdp.EraseTypes.back().Opcode;
    chip.WREN = 0x06;
    chip.WRDI = 0x04;
    chip.RDSR = 0x05;
    chip.EWSR = 0x50;
    chip.WRSR = 0x01;
    chip.WP = 0x00;
    chip.READ = 0x03;
    chip.FASTREAD = 0x0B;
    chip.PP = 0x02;
    chip.CE = 0xC7;
    chip.DP = 0xB9;
    chip.RES = 0xAB;
    chip.RDID = 0x9F;
    chip.RMDI = 0x90;
    if (chip.Size > ThreeByteAddressLimit) {
        using namespace FourByteOpcode;
        if (sfdp.AddressMode == TSfdpAddressMode::ThreeByte)
            return std::nullopt; // it says it cannot reach its own upper half
        chip.AddressMode = sfdp.AddressMode == TSfdpAddressMode::FourByte ? amFourByte : amSwitched;
        chip.EN4B = Enter;
        chip.EX4B = Exit;
        if (chip.AddressMode == amFourByte) {
            chip.READ4 = Read;
            chip.FASTREAD4 = FastRead;
            chip.PP4 = PageProgram;
            chip.SE4 = chip.SectorSize == 4096 ? SectorErase : BlockErase;
            chip.BE4 = BlockErase;
        }
    }
    return chip;
}
