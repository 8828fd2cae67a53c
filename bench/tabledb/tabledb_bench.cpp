// The chip database's query pattern (close, set password, filter, open, read every row) on a chip
// list of 5 000 rows in an encrypted file, for a manufacturer, an ID and a LIKE filter; the same
// queries in SQLite with the file opened anew each time. Prints the times; never fails.

#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqDatabase.h"
#include "NqSlotCodec.h"
#include "NqTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef TABLEDB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr int kRows = 5000;
constexpr int kRepeats = 50;
constexpr const char* kPassword = "Qx7Lm2Vr9Tk4Hs8Wd3Np";
const char* const kFields[] = {
    "ID",     "ChipName",   "ChipSize", "Manufacture", "Size", "ChipType", "SectorSize", "ManufactureID",
    "TypeID", "CapacityID", "DeviceID", "WREN",        "WRDI", "RDSR",     "EWSR",       "WRSR",
    "WP",     "READ",       "FASTREAD", "AAI",         "PP",   "SE",       "BE",         "CE",
    "DP",     "RES",        "RDID",     "RMDI"};
const char* const kMakers[] = {"Winbond", "Macronix", "GigaDevice", "Atmel", "Microchip", "ST",
                               "ISSI",    "Spansion", "EON",        "PMC",   "SST",       "AMIC",
                               "Fudan",   "XTX",      "Puya",       "Zbit"};

struct TChip {
    int Id;
    std::string Name, SizeText, Maker;
    int Size, Type;
    int Ints[22];
};

std::vector<TChip> MakeChips() {
    std::vector<TChip> chips;
    for (int i = 0; i < kRows; ++i) {
        TChip chip{};
        chip.Id = i + 1;
        chip.Maker = kMakers[i % 16];
        chip.Type = i % 5 == 0 ? 1 + i % 8 : 0;
        chip.Name = (chip.Type ? "24C" : "W25Q") + std::to_string(i * 7 % 997) + "X" + std::to_string(i);
        chip.Size = 1 << (10 + i % 15);
        chip.SizeText = std::to_string(chip.Size / 1024) + " KB";
        for (int k = 0; k < 22; ++k)
            chip.Ints[k] = (i * 31 + k * 17) % 256;
        chips.push_back(chip);
    }
    return chips;
}

void MakeEngineFile(const std::string& path, const std::vector<TChip>& chips) {
    TNqNewDatabase options;
    options.Encrypted = true;
    options.Password = kPassword;
    TNqDBWriter::CreateDatabaseFile(path, options);
    TNqDBFileIO file;
    file.OpenFile(path);
    (void)file.CheckPassword(kPassword);
    TNqNewTable table{"ChipList", {}, {{"ByID", tiPrimary | tiUnique, {"ID"}}}};
    for (const char* name : kFields) {
        const std::string field = name;
        if (field == "ChipName" || field == "Manufacture")
            table.Fields.push_back({field, ftString, 40, 0});
        else if (field == "ChipSize")
            table.Fields.push_back({field, ftString, 32, 0});
        else
            table.Fields.push_back({field, ftInteger, 0, 0});
    }
    TNqDBWriter::AddTable(file, table);
    TNqTableIO io(file, "ChipList");
    io.OpenTable();
    for (const TChip& c : chips) {
        TNqFieldBuffers row = {
            {true, IntegerSlot(ftInteger, c.Id)},   {true, StringSlot(c.Name, 40)},
            {true, StringSlot(c.SizeText, 32)},     {true, StringSlot(c.Maker, 40)},
            {true, IntegerSlot(ftInteger, c.Size)}, {true, IntegerSlot(ftInteger, c.Type)}};
        for (int v : c.Ints)
            row.push_back({true, IntegerSlot(ftInteger, v)});
        io.AppendRecord(row);
    }
    file.FlushFile();
}

// Median milliseconds of running the query kRepeats times; rows tells how many rows one run read.
double Median(const std::function<int()>& query, int& rows) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        rows = query();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct TQuery {
    const char* Name;
    std::string Filter;
    std::string Sql;
};

#ifdef TABLEDB_BENCH_SQLITE
void MakeSqliteFile(const std::string& path, const std::vector<TChip>& chips) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string create = "CREATE TABLE ChipList (ID INTEGER PRIMARY KEY";
    for (int i = 1; i < 28; ++i)
        create += std::string(", ") + kFields[i] + (i == 1 || i == 2 || i == 3 ? " TEXT" : " INTEGER");
    create += ")";
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string insert = "INSERT INTO ChipList VALUES (?";
    for (int i = 1; i < 28; ++i)
        insert += ",?";
    insert += ")";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr);
    for (const TChip& c : chips) {
        sqlite3_bind_int(statement, 1, c.Id);
        sqlite3_bind_text(statement, 2, c.Name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, c.SizeText.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 4, c.Maker.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 5, c.Size);
        sqlite3_bind_int(statement, 6, c.Type);
        for (int k = 0; k < 22; ++k)
            sqlite3_bind_int(statement, 7 + k, c.Ints[k]);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int SqliteQuery(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    int rows = 0;
    long long sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < 28; ++i)
            sink += i == 1 || i == 2 || i == 3 ? sqlite3_column_bytes(statement, i)
                                               : sqlite3_column_int(statement, i);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + static_cast<int>(sink & 0);
}
#endif

} // namespace

int main() {
    char pattern[] = "/tmp/tabledb-bench-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string path = folder + "/DataBase.Dat";
    const std::vector<TChip> chips = MakeChips();

    auto start = std::chrono::steady_clock::now();
    MakeEngineFile(path, chips);
    std::printf("tabledb_bench: %d-row chip list written in %.0f ms (%lld bytes, Blowfish)\n", kRows,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                static_cast<long long>(std::filesystem::file_size(path)));

    const TQuery queries[] = {
        {"manufacturer", "(Manufacture='Winbond') AND (ChipType = 0)",
         "SELECT * FROM ChipList WHERE Manufacture='Winbond' AND ChipType = 0 ORDER BY ID"},
        {"ID", "ID=2500", "SELECT * FROM ChipList WHERE ID=2500"},
        {"LIKE", "ChipName like '%25Q1%'", "SELECT * FROM ChipList WHERE ChipName LIKE '%25Q1%' ORDER BY ID"},
    };

    TNqDatabase database;
    database.SetDatabaseName(path);
    database.SetPassword(kPassword);
    TNqTable table;
    table.SetDatabase(&database);
    std::printf("%-14s %8s %12s %12s %12s\n", "query", "rows", "tabledb ms", "(open ms)", "sqlite ms");
    for (const TQuery& q : queries) {
        int rows = 0;
        auto open = [&] {
            table.Close();
            table.SetPassword(kPassword);
            table.SetTableName("ChipList");
            table.SetFiltered(false);
            table.SetFilter(q.Filter);
            table.SetFiltered(true);
            table.Open();
            return table.RecordCount();
        };
        int opened = 0;
        const double openOnly = Median(open, opened);
        const double engine = Median(
            [&] {
                open();
                int n = 0;
                // By name, as the chip database reads its fields.
                for (; !table.AtEnd(); table.Next()) {
                    for (const char* field : kFields)
                        (void)table.FieldText(field);
                    ++n;
                }
                return n;
            },
            rows);
#ifdef TABLEDB_BENCH_SQLITE
        static const std::string sqlitePath = [&] {
            const std::string p = folder + "/chips.sqlite";
            MakeSqliteFile(p, chips);
            return p;
        }();
        int sqliteRows = 0;
        const double sqlite = Median([&] { return SqliteQuery(sqlitePath, q.Sql); }, sqliteRows);
        std::printf("%-14s %8d %12.3f %12.3f %12.3f%s\n", q.Name, rows, engine, openOnly, sqlite,
                    sqliteRows == rows ? "" : "  (row counts differ)");
#else
        std::printf("%-14s %8d %12.3f %12.3f %12s\n", q.Name, rows, engine, openOnly, "n/a");
#endif
    }
    table.Close();
    database.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
