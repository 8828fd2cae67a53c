// fuzz-libs: tabledb
// Filter text from the fuzzer applied to a small chip table through the table object, as the chip
// search does: parse, filter every row, read the rows left, search with the same text. The first byte
// chooses the filter options. Only the engine's and the filter's own errors may come out.

#include "EFilterError.h"
#include "NqDBMemoryStream.h"
#include "NqDBWriter.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqSlotCodec.h"
#include "NqTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct TFixture {
    TNqDBMemoryStream Stream;
    TNqDatabase Database;
    TNqTable Table;

    TFixture() {
        TNqNewDatabase options;
        options.Encrypted = true;
        options.Password = "fuzz";
        TNqDBWriter::CreateDatabase(Stream, options);
        {
            TNqDBFileIO file;
            file.OpenFile(Stream.Name(), mtMemory);
            (void)file.CheckPassword("fuzz");
            TNqDBWriter::AddTable(file, {"ChipList",
                                         {{"ID", ftInteger, 0, 0},
                                          {"ChipName", ftString, 16, 0},
                                          {"Manufacture", ftString, 16, 0},
                                          {"Size", ftLargeint, 0, 0},
                                          {"Ratio", ftFloat, 0, 0},
                                          {"Ok", ftBoolean, 0, 0},
                                          {"Day", ftDate, 0, 0},
                                          {"At", ftDateTime, 0, 0},
                                          {"Notes", ftMemo, 0, 0}},
                                         {{"ByID", tiPrimary, {"ID"}}}});
            TNqTableIO table(file, "ChipList");
            table.OpenTable();
            const char* names[] = {"W25Q64", "AT24C02", "", "中文", "x%_'"};
            for (int i = 0; i < 5; ++i) {
                const std::string notes = std::string("notes ") + names[i];
                table.AppendRecord(TNqFieldBuffers{
                    {true, IntegerSlot(ftInteger, i - 2)},
                    {true, StringSlot(names[i], 16)},
                    {true, StringSlot(i % 2 ? "Winbond" : "Atmel", 16)},
                    {true, IntegerSlot(ftLargeint, i == 0 ? INT64_MIN : (std::int64_t{1} << 61) * (i - 2))},
                    {true, FloatSlot(ftFloat, i == 3 ? 1e308 : -0.5 * i)},
                    {true, IntegerSlot(ftBoolean, i % 2)},
                    {true, IntegerSlot(ftDate, i == 0 ? 0 : 730000 + i)},
                    {true, FloatSlot(ftDateTime, i == 4 ? -1.0 : 6.3e13 * i)},
                    {true, TBytes(notes.begin(), notes.end())}});
            }
        }
        Database.SetDatabaseName(Stream.Name());
        Database.SetMediumType(mtMemory);
        Database.SetKeepConnection(true);
        Database.SetPassword("fuzz");
        Table.SetMediumType(mtMemory);
        Table.SetDatabase(&Database);
        Table.SetTableName("ChipList");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFixture* fixture = new TFixture();
    if (size == 0)
        return 0;
    TNqTable& table = fixture->Table;
    const std::string filter(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        table.Close();
        table.SetPassword("fuzz");
        table.SetFiltered(false);
        table.SetFilter(filter);
        table.SetFilterOptions(data[0] & 3);
        table.SetFiltered(true);
        table.Open();
        for (; !table.AtEnd(); table.Next())
            for (int f = 0; f < table.FieldCount(); ++f)
                (void)table.FieldText(f);
        table.SetFiltered(false);
        (void)table.FindFirst();
        (void)table.FindNext();
    } catch (const EFilterError&) {
    } catch (const ENqDBError&) {
    }
    return 0;
}
