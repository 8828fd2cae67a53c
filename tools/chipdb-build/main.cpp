// chipdb-build: turns the chip fact tables into DataBase.Dat.
//
//   chipdb-build --spi SPI.csv [--spi SPI.csv ...] --eeprom EEPROM.csv [--spi-eeprom SPIEEPROM.csv]
//                [--microwire MICROWIRE.csv] [--status-layouts RULES.csv] --output DataBase.Dat
//
// Several SPI tables are read in the order given; their rows follow one another in the chip list.
// Faults of the data are reported with their file and line, and no file is written then. Exit status:
// 0 written, 1 a fault of the data or the database, 2 a usage error.
#include "ChipData.h"
#include "ChipDatabaseWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw EChipDataError(Path + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Usage() {
    std::fputs("usage: chipdb-build --spi SPI.csv [--spi SPI.csv ...] --eeprom EEPROM.csv [--spi-eeprom "
               "SPIEEPROM.csv]\n"
               "                    [--microwire MICROWIRE.csv] [--status-layouts RULES.csv] --output "
               "DataBase.Dat\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> spi;
    std::string eeprom, spiEeprom, microwire, output, layouts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--spi")
            spi.push_back(argv[++i]);
        else if (arg == "--eeprom")
            eeprom = argv[++i];
        else if (arg == "--spi-eeprom")
            spiEeprom = argv[++i];
        else if (arg == "--microwire")
            microwire = argv[++i];
        else if (arg == "--status-layouts")
            layouts = argv[++i];
        else if (arg == "--output" || arg == "-o")
            output = argv[++i];
        else
            return Usage();
    }
    if (spi.empty() || eeprom.empty() || output.empty())
        return Usage();
    try {
        TChipData data;
        for (const auto& table : spi)
            AddSpiFlashCsv(data, ReadFile(table), table);
        AddEepromCsv(data, ReadFile(eeprom), eeprom);
        if (!spiEeprom.empty())
            AddSpiEepromCsv(data, ReadFile(spiEeprom), spiEeprom);
        if (!microwire.empty())
            AddMicrowireCsv(data, ReadFile(microwire), microwire);
        if (!layouts.empty())
            AssignStatusLayouts(data, ReadFile(layouts), layouts);
        FinishChipData(data);
        WriteChipDatabase(data, output);
        std::printf("%s: %zu manufacturers, %zu chips\n", output.c_str(), data.Manufacturers.size(),
                    data.Chips.size());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "chipdb-build: %s\n", error.what());
        return 1;
    }
}
