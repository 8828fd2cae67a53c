#include "ChipDatabaseWriter.h"

#include "ChipSchema.h"
#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqDatabase.h"
#include "NqTable.h"

#include <cstdio>
#include <filesystem>

namespace {

TNqNewTable ManuListTable() {
    TNqNewTable table;
    table.Name = ChipSchema::ManuList;
    table.Fields = {{ChipSchema::ManuName, ftString, ChipSchema::NameSize, 0},
                    {ChipSchema::Type, ftInteger, 0, 0}};
    return table;
}

TNqNewTable ChipListTable() {
    TNqNewTable table;
    table.Name = ChipSchema::ChipList;
    for (int i = 0; i < ChipSchema::ChipFieldCount; ++i) {
        const char* name = ChipSchema::ChipFields[i];
        if (i == 1 || i == 3)
            table.Fields.push_back({name, ftString, ChipSchema::NameSize, 0});
        else if (i == 2)
            table.Fields.push_back({name, ftString, ChipSchema::SizeTextSize, 0});
        else
            table.Fields.push_back({name, ftInteger, 0, 0});
    }
    for (const char* name : ChipSchema::AddressFields)
        table.Fields.push_back({name, ftInteger, 0, 0});
    for (const char* name : ChipSchema::FamilyFields)
        table.Fields.push_back({name, ftInteger, 0, 0});
    table.Fields.push_back({ChipSchema::VoltageField, ftString, ChipSchema::VoltageSize, 0});
    table.Fields.push_back({ChipSchema::StatusLayout, ftInteger, 0, 0});
    table.Indexes.push_back({"ByID", tiPrimary, {"ID"}});
    return table;
}

// Appends one row through the table object, as any program editing the file would.
template <typename TFill>
void AppendRow(TNqTable& Table, TFill Fill) {
    Table.Append();
    Fill();
    Table.Post();
}

void Fill(const std::string& Path, const TChipData& Data) {
    TNqDatabase database;
    database.SetDatabaseName(Path);
    database.SetPassword(ChipSchema::DatabasePassword);
    TNqTable table;
    table.SetDatabase(&database);

    table.SetPassword(ChipSchema::DatabasePassword);
    table.SetTableName(ChipSchema::ManuList);
    table.Open();
    for (const auto& row : Data.Manufacturers)
        AppendRow(table, [&] {
            table.FieldByName(ChipSchema::ManuName).SetAsString(row.ManuName);
            table.FieldByName(ChipSchema::Type).SetAsInteger(row.Type);
        });
    table.Close();

    table.SetPassword(ChipSchema::DatabasePassword);
    table.SetTableName(ChipSchema::ChipList);
    table.Open();
    for (const auto& row : Data.Chips)
        AppendRow(table, [&] {
            const int32_t numbers[] = {row.ID,         row.Size,          row.ChipType,
                                       row.SectorSize, row.ManufactureID, row.TypeID,
                                       row.CapacityID, row.DeviceID};
            const char* numberFields[] = {"ID",     "Size",       "ChipType", "SectorSize", "ManufactureID",
                                          "TypeID", "CapacityID", "DeviceID"};
            for (int i = 0; i < 8; ++i)
                table.FieldByName(numberFields[i]).SetAsInteger(numbers[i]);
            table.FieldByName("ChipName").SetAsString(row.ChipName);
            table.FieldByName("ChipSize").SetAsString(row.ChipSize);
            table.FieldByName("Manufacture").SetAsString(row.Manufacture);
            for (int i = 0; i < 17; ++i)
                table.Fields(11 + i).SetAsInteger(row.Commands[i]);
            table.FieldByName(ChipSchema::AddressFields[0]).SetAsInteger(row.AddressMode);
            for (int i = 0; i < 7; ++i)
                table.FieldByName(ChipSchema::AddressFields[1 + i]).SetAsInteger(row.FourByte[i]);
            const int32_t familyFields[] = {row.AddressBytes, row.Organization, row.AddressBits8,
                                            row.AddressBits16};
            for (int i = 0; i < ChipSchema::FamilyFieldCount; ++i)
                table.FieldByName(ChipSchema::FamilyFields[i]).SetAsInteger(familyFields[i]);
            table.FieldByName(ChipSchema::VoltageField).SetAsString(row.Voltage);
            table.FieldByName(ChipSchema::StatusLayout).SetAsInteger(row.StatusLayout);
        });
    table.Close();
    database.Close();
}

} // namespace

void WriteChipDatabase(const TChipData& Data, const std::string& Path) {
    for (const auto& row : Data.Manufacturers)
        if (row.ManuName.size() >= ChipSchema::NameSize)
            throw EChipDataError("manufacturer name too long for the database: " + row.ManuName);
    for (const auto& row : Data.Chips) {
        if (row.ChipName.size() >= ChipSchema::NameSize)
            throw EChipDataError("chip name too long for the database: " + row.ChipName);
        if (row.Voltage.size() >= ChipSchema::VoltageSize)
            throw EChipDataError("voltage too long for the database: " + row.ChipName + " " + row.Voltage);
    }

    const std::string building = Path + ".new";
    std::remove(building.c_str());
    TNqNewDatabase options;
    options.Encrypted = true;
    options.EncryptAlgoName = "Blowfish";
    options.EncryptMode = 1;
    options.Password = ChipSchema::DatabasePassword;
    try {
        TNqDBWriter::CreateDatabaseFile(building, options);
        {
            TNqDBFileIO file;
            file.OpenFile(building, mtDisk, true);
            if (!file.CheckPassword(ChipSchema::DatabasePassword))
                throw EChipDataError("the new database does not take its own password");
            TNqDBWriter::AddTable(file, ManuListTable());
            TNqDBWriter::AddTable(file, ChipListTable());
            file.FlushFile();
        }
        Fill(building, Data);
    } catch (...) {
        std::remove(building.c_str());
        throw;
    }
    std::filesystem::rename(building, Path);
}
