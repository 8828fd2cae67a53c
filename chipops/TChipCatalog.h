#pragma once

#include "ChipMatching.h"
#include "TChipInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// One chip list row as chip detection weighs it.
struct TDetectCandidate {
    std::string Manufacture;
    std::string ChipName;
    std::string ChipSize;
    int32_t ChipType = 0;
    uint16_t TypeID = 0;
};

// What chip detection needs of the chip database and the chip selection.
class TChipCatalog {
public:
    virtual ~TChipCatalog() = default;
    // The rows whose ManufactureID and DeviceID match, in the database's order.
    [[nodiscard]] virtual std::vector<TDetectCandidate> FindChipsByIds(uint8_t ManufactureID,
                                                                       uint8_t DeviceID) = 0;
    // Moves the chip selection to the chip (RowType 0 = SPI flash, else EEPROM).
    virtual void SelectChip(int32_t RowType, const std::string& Manufacturer, const std::string& Name) = 0;
    // The chip panel's information label lbInfo.
    virtual void ShowChipInfo(const std::string& Text) = 0;
    // Every SPI flash row with the facts identification weighs, in the database's order.
    [[nodiscard]] virtual std::vector<TChipIdRow> SpiChipIdRows() { return {}; }
    // Several rows fit what the chip answered: the index of the one the user picks, or -1 when nobody
    // picks (the selection then stays as it was: a shared ID is never resolved silently).
    [[nodiscard]] virtual int ChooseChip(const std::vector<TChipIdRow>&) { return -1; }
    // What the last detection read and found, for hosts that report it themselves.
    virtual void ShowIdentification(const TChipIdAnswers&, const TIdentifyResult&) {}
    // Whether erase, program and auto on an SPI flash first make sure that the chip in the socket is the
    // selected one (the program and the command line do; a host that drives the bus itself need not).
    [[nodiscard]] virtual bool ChecksChipInSocket() { return false; }
    // The chip in the socket answers other IDs than the selected chip (Text names both): whether to go
    // on all the same. An empty socket is never asked about.
    [[nodiscard]] virtual bool ProceedWithOtherChip(const std::string&) { return false; }
    // Detection found no row, but the chip describes itself: Chip (made from its parameter table) may
    // become the selected chip, shown as one that comes from the table and not from the database.
    virtual void UseSfdpChip(const TChipInfo&) {}
};
