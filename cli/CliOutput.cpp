#include "CliOutput.h"

#include "TChipInfo.h"
#include "TDM.h"

#include <cstdio>

TCliOutput TCliOutput::Of(const TCliArguments& Arguments) {
    return {Arguments.Has("--json"), Arguments.Has("--quiet"), Arguments.Has("--verbose")};
}

void TCliOutput::Detail(const std::string& Text) const {
    if (Verbose)
        std::fprintf(stderr, "vellcrest-cli: %s\n", Text.c_str());
}

std::vector<std::pair<const char*, uint16_t>> ChipInfoBytes(const TChipInfo& Info) {
    return {{"ManufactureID", Info.ManufactureID},
            {"TypeID", Info.TypeID},
            {"CapacityID", Info.CapacityID},
            {"DeviceID", Info.DeviceID},
            {"WREN", Info.WREN},
            {"WRDI", Info.WRDI},
            {"RDSR", Info.RDSR},
            {"EWSR", Info.EWSR},
            {"WRSR", Info.WRSR},
            {"WP", Info.WP},
            {"READ", Info.READ},
            {"FASTREAD", Info.FASTREAD},
            {"AAI", Info.AAI},
            {"PP", Info.PP},
            {"SE", Info.SE},
            {"BE", Info.BE},
            {"CE", Info.CE},
            {"DP", Info.DP},
            {"RES", Info.RES},
            {"RDID", Info.RDID},
            {"RMDI", Info.RMDI},
            {"READ4", Info.READ4},
            {"FASTREAD4", Info.FASTREAD4},
            {"PP4", Info.PP4},
            {"SE4", Info.SE4},
            {"BE4", Info.BE4},
            {"EN4B", Info.EN4B},
            {"EX4B", Info.EX4B}};
}

std::vector<std::pair<const char*, int32_t>> FamilyInfoFields(const TChipInfo& Info) {
    switch (FamilyOfChipType(Info.ChipType)) {
    case fmSpiEeprom25:
        return {{"AddressBytes", Info.AddressBytes}};
    case fmMicrowire93:
        return {{"Organization", Info.Organization},
                {"AddressBits8", Info.AddressBits8},
                {"AddressBits16", Info.AddressBits16}};
    default:
        return {};
    }
}

const char* FamilyWord(Family Family) {
    static const char* const words[FamilyCount] = {"24", "25", "25e", "93"};
    return words[Family];
}

void AddFamily(TJsonObject& Object, int32_t ChipType) {
    static const int numbers[FamilyCount] = {24, 25, 0, 93};
    const Family family = FamilyOfChipType(ChipType);
    if (family == fmSpiEeprom25)
        Object.Add("family", FamilyWord(family));
    else
        Object.Add("family", numbers[family]);
}

namespace {

// The fields a chip row and a chip's description share.
TJsonObject ChipJson(int32_t ChipType, const std::string& Manufacture, const std::string& ChipName,
                     const std::string& ChipSize, int32_t Size) {
    TJsonObject chip;
    AddFamily(chip, ChipType);
    chip.Add("manufacturer", Manufacture).Add("chip", ChipName).Add("capacity", ChipSize).Add("size", Size);
    return chip;
}

} // namespace

TJsonObject ChipRowJson(const TChipListRow& Row) {
    TJsonObject chip = ChipJson(Row.ChipType, Row.Manufacture, Row.ChipName, Row.ChipSize, Row.Size);
    chip.Add("voltage", Row.Voltage);
    return chip;
}

TJsonObject ChipInfoJson(const TChipInfo& Info) {
    TJsonObject info = ChipJson(Info.ChipType, Info.Manufacture, Info.ChipName, Info.ChipSize, Info.Size);
    info.Add("ID", Info.ID)
        .Add("SectorSize", Info.SectorSize)
        .Add("ChipType", Info.ChipType)
        .Add("AddressMode", Info.AddressMode)
        .Add("Voltage", Info.Voltage);
    for (const auto& [name, value] : ChipInfoBytes(Info))
        info.Add(name, HexByte(value));
    for (const auto& [name, value] : FamilyInfoFields(Info))
        info.Add(name, value);
    return info;
}

void PrintJsonLine(const TJsonObject& Object) {
    std::printf("%s\n", Object.Text().c_str());
    std::fflush(stdout);
}
