#pragma once

#include "Family.h"
#include "TChipInfo.h"

#include <string>
#include <vector>

// The chip database's questions as the chip selection asks them (the data module answers them).
class TChipQueries {
public:
    virtual ~TChipQueries() = default;
    // Manufacturers of the family, in table order.
    virtual void GetManuNameList(std::vector<std::string>& Items, Family Family) = 0;
    // The manufacturer's chips of the family: names, each chip's ID as decimal text and its supply
    // voltage ("1.8V", "3.3V", "wide", empty when unknown).
    virtual void GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs,
                                 Family Family, const std::string& Manufacture,
                                 std::vector<std::string>& Voltages) = 0;
    // Loads the chip's row into Chip; for the 24 EEPROM family only the fields every family has.
    virtual void GetChipInfoList(int ID, Family Family, TChipInfo& Chip) = 0;
};
