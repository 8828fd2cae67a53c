#include "TDM.h"

#include "AsciiText.h"
#include "ChipSchema.h"
#include "NqSession.h"
#include "NqSessionList.h"

#include <filesystem>

const char* const TDM::DatabasePassword = ChipSchema::DatabasePassword;

namespace {

std::string DatabasePath(const std::string& ProgramFolder, const std::string& InstalledFolder) {
    const std::filesystem::path local = std::filesystem::path(ProgramFolder) / ChipSchema::FileName;
    std::error_code ignored;
    if (std::filesystem::exists(local, ignored) || InstalledFolder.empty())
        return local.string();
    const std::filesystem::path installed = std::filesystem::path(InstalledFolder) / ChipSchema::FileName;
    return std::filesystem::exists(installed, ignored) ? installed.string() : local.string();
}

// The row's voltage; empty in a file written before the field existed.
std::string VoltageText(TNqTable& Table) {
    return Table.FindField(ChipSchema::VoltageField) == nullptr ? std::string()
                                                                : Table.FieldText(ChipSchema::VoltageField);
}

} // namespace

TDM::TDM(std::string ProgramFolder, const std::string& InstalledFolder, const std::string& DatabaseFile)
    : Folder(std::move(ProgramFolder)) {
    // The chip lists query on every choice and every keystroke of the chip search, each in a moment:
    // a wait cursor flashing over the window there would only distract.
    if (TNqSession* session = TNqSessionList::Instance().FindSession(Database.SessionName()))
        session->SetSQLHourGlass(false);
    Database.SetDatabaseName(DatabaseFile.empty() ? DatabasePath(Folder, InstalledFolder) : DatabaseFile);
    // Giving the password connects the file. A missing or damaged file must not keep the program from
    // starting: every query gives the password again and reports the engine's error then.
    try {
        Database.SetPassword(DatabasePassword);
    } catch (const std::exception&) {
    }
    try {
        Table.SetDatabase(&Database); // binds first, then hands the password on (and connects)
    } catch (const std::exception&) {
    }
}

TDM::~TDM() {
    Table.Close();
    Database.Close();
}

void TDM::Query(const char* TableName, const std::string& Filter) {
    Table.Close();
    Table.SetPassword(DatabasePassword);
    Table.SetTableName(TableName);
    Table.SetFiltered(false);
    Table.SetFilter(Filter);
    Table.SetFilterOptions(0);
    Table.SetFiltered(!Filter.empty());
    Table.Open();
}

void TDM::GetManuNameList(std::vector<std::string>& Items, Family Family) {
    Query(ChipSchema::ManuList, "");
    Items.clear();
    for (; !Table.AtEnd(); Table.Next())
        if (ChipSchema::ManuTypeMakes(Table.FieldInteger(ChipSchema::Type), Family))
            Items.push_back(Table.FieldText(ChipSchema::ManuName));
}

std::string TDM::FamilyFilter(Family Family) {
    const std::string eeprom = std::to_string(ChipTypeCode::SpiEeprom);
    const std::string microwire = std::to_string(ChipTypeCode::Microwire);
    const std::string end = std::to_string(ChipTypeCode::End);
    switch (Family) {
    case fmSpiFlash25:
        return "ChipType = 0";
    case fmSpiEeprom25:
        return "(ChipType >= " + eeprom + ") AND (ChipType < " + microwire + ")";
    case fmMicrowire93:
        return "(ChipType >= " + microwire + ") AND (ChipType < " + end + ")";
    case fmEeprom24:
        break;
    }
    return "(ChipType <> 0) AND ((ChipType < " + eeprom + ") OR (ChipType >= " + end + "))";
}

void TDM::GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs, Family Family,
                          const std::string& Manufacture, std::vector<std::string>* Voltages) {
    Query(ChipSchema::ChipList,
          "(Manufacture=" + QuotedFilterText(Manufacture) + ") AND (" + FamilyFilter(Family) + ")");
    Items.clear();
    IDs.clear();
    if (Voltages != nullptr)
        Voltages->clear();
    for (; !Table.AtEnd(); Table.Next()) {
        Items.push_back(Table.FieldText("ChipName"));
        IDs.push_back(std::to_string(Table.FieldInteger("ID")));
        if (Voltages != nullptr)
            Voltages->push_back(VoltageText(Table));
    }
}

void TDM::GetChipInfoList(int ID, Family Family, TChipInfo& Info) {
    Query(ChipSchema::ChipList, "ID=" + std::to_string(ID));
    if (Table.AtEnd())
        return;
    Info.ID = Table.FieldInteger("ID");
    Info.ChipName = Table.FieldText("ChipName");
    Info.ChipSize = Table.FieldText("ChipSize");
    Info.Manufacture = Table.FieldText("Manufacture");
    Info.Size = Table.FieldInteger("Size");
    Info.ChipType = Table.FieldInteger("ChipType");
    if (Family == fmEeprom24)
        return;
    auto word = [this](const char* field) {
        return static_cast<uint16_t>(Table.FieldInteger(field) & 0xFFFF);
    };
    Info.SectorSize = Table.FieldInteger("SectorSize");
    Info.ManufactureID = word("ManufactureID");
    Info.TypeID = word("TypeID");
    Info.CapacityID = word("CapacityID");
    Info.DeviceID = word("DeviceID");
    uint16_t* commands[] = {&Info.WREN, &Info.WRDI,     &Info.RDSR, &Info.EWSR, &Info.WRSR, &Info.WP,
                            &Info.READ, &Info.FASTREAD, &Info.AAI,  &Info.PP,   &Info.SE,   &Info.BE,
                            &Info.CE,   &Info.DP,       &Info.RES,  &Info.RDID, &Info.RMDI};
    for (int i = 0; i < 17; ++i)
        *commands[i] = word(ChipSchema::ChipFields[11 + i]);
    // Missing in a file written before chips above 16 MiB were listed: such rows are 3-byte chips.
    auto optional = [this](const char* field) {
        const TNqField* found = Table.FindField(field);
        return found == nullptr ? 0 : Table.FieldInteger(field);
    };
    // An unknown mode leaves a large chip without a way to reach its upper part: the operations refuse it.
    const int32_t mode = optional("AddressMode");
    Info.AddressMode = (mode == amSwitched || mode == amFourByte) ? mode : amThreeByte;
    uint16_t* fourByte[] = {&Info.READ4, &Info.FASTREAD4, &Info.PP4, &Info.SE4,
                            &Info.BE4,   &Info.EN4B,      &Info.EX4B};
    for (int i = 0; i < 7; ++i)
        *fourByte[i] = static_cast<uint16_t>(optional(ChipSchema::AddressFields[1 + i]) & 0xFFFF);
    int32_t* familyFields[] = {&Info.AddressBytes, &Info.Organization, &Info.AddressBits8,
                               &Info.AddressBits16};
    for (int i = 0; i < ChipSchema::FamilyFieldCount; ++i)
        *familyFields[i] = optional(ChipSchema::FamilyFields[i]);
    Info.Voltage = VoltageText(Table);
    Info.StatusLayout = optional(ChipSchema::StatusLayout);
}

namespace {

template <typename TRow>
void ReadChipNames(TNqTable& Table, TRow& Row) {
    Row.Manufacture = Table.FieldText("Manufacture");
    Row.ChipName = Table.FieldText("ChipName");
    Row.ChipSize = Table.FieldText("ChipSize");
}

} // namespace

std::vector<TDetectCandidate> TDM::FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) {
    Query(ChipSchema::ChipList, "(ManufactureID=" + std::to_string(ManufactureID) +
                                    ") AND (DeviceID=" + std::to_string(DeviceID) + ")");
    std::vector<TDetectCandidate> rows;
    for (; !Table.AtEnd(); Table.Next()) {
        TDetectCandidate row;
        ReadChipNames(Table, row);
        row.ChipType = Table.FieldInteger("ChipType");
        row.TypeID = static_cast<uint16_t>(Table.FieldInteger("TypeID") & 0xFFFF);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TChipIdRow> TDM::SpiChipIdRows() {
    Query(ChipSchema::ChipList, "ChipType=0");
    std::vector<TChipIdRow> rows;
    auto word = [this](const char* Field) {
        return static_cast<uint16_t>(Table.FieldInteger(Field) & 0xFFFF);
    };
    for (; !Table.AtEnd(); Table.Next()) {
        TChipIdRow row;
        ReadChipNames(Table, row);
        row.Size = Table.FieldInteger("Size");
        row.SectorSize = Table.FieldInteger("SectorSize");
        row.ManufactureID = word("ManufactureID");
        row.TypeID = word("TypeID");
        row.CapacityID = word("CapacityID");
        row.DeviceID = word("DeviceID");
        row.RDID = word("RDID");
        row.RMDI = word("RMDI");
        row.Voltage = VoltageText(Table);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TDM::QuotedFilterText(const std::string& Text) {
    std::string quoted = "'";
    for (const char c : Text) {
        quoted += c;
        if (c == '\'')
            quoted += c;
    }
    return quoted + "'";
}

std::string TDM::ChipSearchFilter(const std::string& Typed) {
    std::string pattern(ascii::Trim(Typed, ascii::IsControlOrSpace));
    if (pattern.empty())
        return {};
    for (char& c : pattern)
        if (c == '*')
            c = '%';
    return "ChipName like " + QuotedFilterText("%" + pattern + "%");
}

void TDM::OpenChipSearch(const std::string& Filter) {
    Table.Close();
    Table.SetPassword(DatabasePassword);
    Table.SetFiltered(false);
    Table.SetTableName(ChipSchema::ChipList);
    Table.SetFilter(Filter);
    Table.SetFilterOptions(foCaseInsensitive);
    Table.SetFiltered(!Filter.empty());
    Table.Open();
}

std::vector<TChipListRow> TDM::ReadChipRows() {
    std::vector<TChipListRow> rows;
    for (Table.First(); !Table.AtEnd(); Table.Next()) {
        TChipListRow row;
        row.ID = Table.FieldInteger("ID");
        row.ChipName = Table.FieldText("ChipName");
        row.ChipSize = Table.FieldText("ChipSize");
        row.Manufacture = Table.FieldText("Manufacture");
        row.Size = Table.FieldInteger("Size");
        row.ChipType = Table.FieldInteger("ChipType");
        row.Voltage = VoltageText(Table);
        rows.push_back(std::move(row));
    }
    return rows;
}
