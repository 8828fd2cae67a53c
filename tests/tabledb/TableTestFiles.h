/*
 * Builds real database files for the table tests. TTempFolder gives each test its own directory
 * under /tmp, deletes it with everything in it when destroyed, and File joins a name onto that
 * directory. MakeChipFile creates a database at such a path and opens it. It then adds the
 * eight-field ChipList and a ManuList with no indexes, and appends SampleChips through ChipFields,
 * whose buffers follow ChipListDefinition's field order one for one.
 */
#pragma once

// Database files on disk for the tests of the database and table objects: a temporary folder, and a
// chip table shaped like the program's ChipList (fewer opcode fields), filled in key order.

#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqSlotCodec.h"
#include "NqTableIO.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class TTempFolder {
public:
    // mkdtemp replaces the six X characters in place and creates the directory, so the pattern
    // must be a writable array, not a string literal.
    TTempFolder() {
        char pattern[] = "/tmp/tabledb-objects-XXXXXX";
        FPath = ::mkdtemp(pattern);
    }
    ~TTempFolder() { std::filesystem::remove_all(FPath); }
    // Copying is deleted so that only one destructor removes the folder.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    [[nodiscard]] std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// One sample chip; Size is in bytes, as ChipFields derives the ChipSize text from it.
struct TChipRow {
    std::int32_t ID;
    std::string ChipName;
    std::string Manufacture;
    std::int32_t Size;
    std::int32_t ChipType;
    std::int32_t ManufactureID;
};

inline TNqNewTable ChipListDefinition() {
    return {"ChipList",
            {{"ID", ftInteger, 0, 0},
             {"ChipName", ftString, 32, 0},
             {"ChipSize", ftString, 32, 0},
             {"Manufacture", ftString, 32, 0},
             {"Size", ftInteger, 0, 0},
             {"ChipType", ftInteger, 0, 0},
             {"ManufactureID", ftInteger, 0, 0},
             {"Notes", ftMemo, 0, 0}},
            {{"ByID", tiPrimary, {"ID"}}, {"ByName", tiCaseInsensitive, {"Manufacture", "ChipName"}}}};
}

// The ChipSize text uses integer division by 1024: 8388608 gives "8192 KB", while 256 gives "0
// KB".
inline TNqFieldBuffers ChipFields(const TChipRow& row, const std::string& notes = {}) {
    return {{true, IntegerSlot(ftInteger, row.ID)},
            {true, StringSlot(row.ChipName, 32)},
            {true, StringSlot(std::to_string(row.Size / 1024) + " KB", 32)},
            {true, StringSlot(row.Manufacture, 32)},
            {true, IntegerSlot(ftInteger, row.Size)},
            {true, IntegerSlot(ftInteger, row.ChipType)},
            {true, IntegerSlot(ftInteger, row.ManufactureID)},
            {true, TBytes(notes.begin(), notes.end())}};
}

// Built once, on the first call. The IDs are not in ascending order, and one Manufacture is
// "winbond", which differs from "Winbond" only in case.
inline const std::vector<TChipRow>& SampleChips() {
    static const std::vector<TChipRow> rows = {
        {3, "W25Q64", "Winbond", 8388608, 0, 0xEF},
        {1, "AT24C02", "Atmel", 256, 3, 0},
        {7, "MX25L6405", "Macronix", 8388608, 0, 0xC2},
        {2, "W25Q32", "Winbond", 4194304, 0, 0xEF},
        {5, "24C16", "Atmel", 2048, 5, 0},
        {4, "W25X40", "winbond", 524288, 0, 0xEF},
    };
    return rows;
}

// An encrypted file with ChipList (the sample rows) and an empty ManuList.
inline void MakeChipFile(const std::string& path, const std::string& password = "secret",
                         const std::string& cipher = "Blowfish", std::uint8_t mode = 0) {
    // An empty password turns encryption off; the cipher name and mode are passed on either way.
    TNqNewDatabase options;
    options.Encrypted = !password.empty();
    options.Password = password;
    options.EncryptAlgoName = cipher;
    options.EncryptMode = mode;
    TNqDBWriter::CreateDatabaseFile(path, options);
    TNqDBFileIO file;
    file.OpenFile(path);
    (void)file.CheckPassword(password);
    TNqDBWriter::AddTable(file, ChipListDefinition());
    TNqDBWriter::AddTable(file, {"ManuList", {{"ManuName", ftString, 32, 0}, {"Type", ftInteger, 0, 0}}, {}});
    // ChipList is opened before any row is appended, and each row also gets the memo "notes of "
    // followed by its ChipName.
    TNqTableIO table(file, "ChipList");
    table.OpenTable();
    for (const TChipRow& row : SampleChips())
        table.AppendRecord(ChipFields(row, "notes of " + row.ChipName));
}
