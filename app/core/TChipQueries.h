#pragma once

#include <string>
#include <vector>

// The chip database's questions as the chip selection asks them (the data module answers them).
class TChipQueries {
public:
    virtual ~TChipQueries() = default;
    // Manufacturers of the family (chip type index 0 = 24 EEPROM, 1 = 25 SPI FLASH), in table order.
    virtual void GetManuNameList(std::vector<std::string>& Items, int ChipType) = 0;
    // The manufacturer's chips of the family: names, and each chip's ID as decimal text.
    virtual void GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs, int ChipType,
                                 const std::string& Manufacture) = 0;
    // Loads the chip into ChipInfo; Detail 0 loads only the fields every family has.
    virtual void GetChipInfoList(int ID, int Detail) = 0;
};
