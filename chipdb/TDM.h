#pragma once

#include "Family.h"
#include "NqDatabase.h"
#include "NqTable.h"
#include "TChipCatalog.h"
#include "TChipInfo.h"

#include <string>
#include <vector>

// One chip of the chip list, as listings and the chip search show it.
struct TChipListRow {
    int32_t ID = 0;
    std::string ChipName;
    std::string ChipSize;
    std::string Manufacture;
    int32_t Size = 0;
    int32_t ChipType = 0; // see ChipTypeCode
    std::string Voltage;  // "1.8V", "3.3V", "wide"; empty when the database does not say
};

// The chip database module: the one connection to DataBase.Dat and the one table cursor every query
// and the chip search share. Each query closes the cursor, gives the password again, sets the table
// and the filter and opens it, so the file is read afresh every time. Errors of the engine (a missing
// or damaged file, a wrong password) pass through with the engine's message.
class TDM {
public:
    // DataBase.Dat is taken from ProgramFolder (ending in '/'), else from InstalledFolder; DatabaseFile,
    // when given, names the file instead.
    TDM(std::string ProgramFolder, const std::string& InstalledFolder, const std::string& DatabaseFile = {});
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    [[nodiscard]] const std::string& ProgramFolder() const { return Folder; }
    [[nodiscard]] TNqDatabase& ChipDatabase() { return Database; }
    [[nodiscard]] TNqTable& ChipTable() { return Table; }
    static const char* const DatabasePassword;

    // Manufacturers of a family, in table order.
    void GetManuNameList(std::vector<std::string>& Items, Family Family);
    // The manufacturer's chips of the family; IDs holds each chip's ID as decimal text, Voltages (when
    // asked for) each chip's supply voltage as ChipListRow::Voltage.
    void GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs, Family Family,
                         const std::string& Manufacture, std::vector<std::string>* Voltages = nullptr);
    // Copies the chip's row into Info: the first six fields always, the rest for every family but the
    // 24 EEPROMs. An ID without a row leaves Info as it was.
    void GetChipInfoList(int ID, Family Family, TChipInfo& Info);
    // The filter that picks a family's rows out of the chip list by ChipType.
    [[nodiscard]] static std::string FamilyFilter(Family Family);
    // The chips that answer with these identification bytes, in table order.
    [[nodiscard]] std::vector<TDetectCandidate> FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID);
    // Every SPI flash row with its identification facts, in table order.
    [[nodiscard]] std::vector<TChipIdRow> SpiChipIdRows();

    // Text as a filter's string constant: in single quotes, a quote inside doubled, so no text can end
    // the constant early and change the filter.
    [[nodiscard]] static std::string QuotedFilterText(const std::string& Text);
    // The chip search's filter for what the user typed: blanks and control characters around it
    // removed, '*' as any run of characters; empty when everything is shown.
    [[nodiscard]] static std::string ChipSearchFilter(const std::string& Typed);
    // Opens the cursor on the chip list with Filter (unfiltered when empty), as the chip search does.
    // Text comparisons ignore letter case.
    void OpenChipSearch(const std::string& Filter);
    // Every row the cursor shows, from the first.
    [[nodiscard]] std::vector<TChipListRow> ReadChipRows();

private:
    void Query(const char* TableName, const std::string& Filter);

    std::string Folder;
    TNqDatabase Database;
    TNqTable Table;
};
