#include "ChipDatabaseWriter.h"

#include "ChipSchema.h"
#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqSlotCodec.h"
#include "NqTableIO.h"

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
    table.Indexes.push_back({"ByID", tiPrimary, {"ID"}});
    return table;
}

std::vector<TBytes> ChipRecord(const TChipRow& row) {
    auto integer = [](int64_t value) { return IntegerSlot(ftInteger, value); };
    std::vector<TBytes> values{integer(row.ID),
                               StringSlot(row.ChipName, ChipSchema::NameSize),
                               StringSlot(row.ChipSize, ChipSchema::SizeTextSize),
                               StringSlot(row.Manufacture, ChipSchema::NameSize),
                               integer(row.Size),
                               integer(row.ChipType),
                               integer(row.SectorSize),
                               integer(row.ManufactureID),
                               integer(row.TypeID),
                               integer(row.CapacityID),
                               integer(row.DeviceID)};
    for (int32_t command : row.Commands)
        values.push_back(integer(command));
    return values;
}

void Fill(TNqDBFileIO& File, const TChipData& Data) {
    TNqDBWriter::AddTable(File, ManuListTable());
    TNqDBWriter::AddTable(File, ChipListTable());

    TNqTableIO manufacturers(File, ChipSchema::ManuList);
    manufacturers.OpenTable();
    for (const auto& row : Data.Manufacturers)
        manufacturers.AppendRecord(
            {StringSlot(row.ManuName, ChipSchema::NameSize), IntegerSlot(ftInteger, row.Type)});
    manufacturers.CloseTable();

    // The chips come in ID order, so appending each last keeps the ID index in key order.
    TNqTableIO chips(File, ChipSchema::ChipList);
    chips.OpenTable();
    for (const auto& row : Data.Chips)
        chips.AppendRecord(ChipRecord(row));
    chips.CloseTable();
}

} // namespace

void WriteChipDatabase(const TChipData& Data, const std::string& Path) {
    for (const auto& row : Data.Manufacturers)
        if (row.ManuName.size() >= ChipSchema::NameSize)
            throw EChipDataError("manufacturer name too long for the database: " + row.ManuName);
    for (const auto& row : Data.Chips)
        if (row.ChipName.size() >= ChipSchema::NameSize)
            throw EChipDataError("chip name too long for the database: " + row.ChipName);

    const std::string building = Path + ".new";
    std::remove(building.c_str());
    TNqNewDatabase options;
    options.Encrypted = true;
    options.EncryptAlgoName = "Blowfish";
    options.EncryptMode = 1;
    options.Password = ChipSchema::DatabasePassword;
    try {
        TNqDBWriter::CreateDatabaseFile(building, options);
        TNqDBFileIO file;
        file.OpenFile(building, mtDisk, true);
        if (!file.CheckPassword(ChipSchema::DatabasePassword))
            throw EChipDataError("the new database does not take its own password");
        Fill(file, Data);
        file.FlushFile();
        file.CloseFile();
    } catch (...) {
        std::remove(building.c_str());
        throw;
    }
    std::filesystem::rename(building, Path);
}
