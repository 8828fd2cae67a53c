// The database and table objects as the chip database uses them: the query pattern, passwords, the
// failure messages, moving, filtering and the values of fields.

#include "ErrorMessage.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqHostHooks.h"
#include "NqSession.h"
#include "NqTable.h"
#include "TableTestFiles.h"

#include <gtest/gtest.h>

namespace {

// Tests reading through the database and table objects over a password-protected chip file. The
// file holds six chips, IDs 1 to 5 and 7, plus an empty ManuList. Query repeats the chip
// database's sequence: close, set the password, name the table, replace the filter with Filtered
// off, then open. Column reads from the current row to the end. Tests cover filtered reads in key
// order, behaviour with no rows, cursor bounds, passwords and the login prompt, exact failure
// messages, filter changes, indexes, bookmarks, Locate and Lookup, master-detail ranges and
// temporary session databases.
class TableReading : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = FFolder.File("DataBase.Dat");
        MakeChipFile(FPath);
        FDatabase.SetDatabaseName(FPath);
        FDatabase.SetPassword("secret");
        FTable.SetDatabase(&FDatabase);
    }
    // The login prompt is a static hook, so it is reset here to keep one test's prompt from
    // reaching the next test.
    void TearDown() override { TNqHostHooks::SetLoginPrompt({}); }

    // One query as the chip database runs it.
    void Query(const std::string& table, const std::string& filter, const std::string& password = "secret") {
        FTable.Close();
        // The password is set on each query because closing the table disconnects the database and
        // clears its password, as the first test checks.
        FTable.SetPassword(password);
        FTable.SetTableName(table);
        // Filtered is turned off before the new filter text and on again after it. While the table
        // is closed, this applies the filter once per row at Open, which the filter-callback test
        // counts.
        FTable.SetFiltered(false);
        FTable.SetFilter(filter);
        FTable.SetFiltered(true);
        FTable.Open();
    }

    // Starts at the current row, not at First. Right after Query that is the first row, and the
    // table is left at its end.
    std::vector<std::string> Column(const std::string& field) {
        std::vector<std::string> values;
        while (!FTable.AtEnd()) {
            values.push_back(FTable.FieldText(field));
            FTable.Next();
        }
        return values;
    }

    TTempFolder FFolder;
    std::string FPath;
    TNqDatabase FDatabase;
    TNqTable FTable;
};

TEST_F(TableReading, QueryPatternReadsMatchingRowsInPrimaryKeyOrder) {
    Query("ChipList", "(Manufacture='Winbond') AND (ChipType = 0)");
    // W25Q32 and W25Q64 are the Winbond flash chips (ChipType 0); they come back in primary-key
    // order.
    EXPECT_EQ(Column("ChipName"), (std::vector<std::string>{"W25Q32", "W25Q64"}));
    Query("ChipList", "ID=7");
    ASSERT_FALSE(FTable.AtEnd());
    EXPECT_EQ(FTable.FieldText("ChipName"), "MX25L6405");
    // The manufacturer ID of this Macronix part is 0xC2.
    EXPECT_EQ(FTable.FieldInteger("ManufactureID"), 0xC2);
    EXPECT_EQ(FTable.FieldText("ID"), "7");
    EXPECT_EQ(FTable.FieldText("Notes"), "notes of MX25L6405");
    EXPECT_EQ(FTable.RecordCount(), 1);
    // The file is closed between queries and opened again by the next one.
    FTable.Close();
    EXPECT_FALSE(FDatabase.Connected());
    EXPECT_FALSE(FDatabase.PasswordSet());
    // The table name is matched without regard to case.
    Query("chiplist", "ChipName like '%25Q%'", "secret");
    // Only IDs 2 and 3 contain "25Q"; W25X40 and MX25L6405 do not.
    EXPECT_EQ(Column("ID"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(TableReading, NoMatchingRowLeavesNoCurrentRow) {
    Query("ChipList", "ID=99");
    EXPECT_TRUE(FTable.AtEnd());
    EXPECT_TRUE(FTable.AtStart());
    EXPECT_EQ(FTable.RecordCount(), 0);
    EXPECT_EQ(FTable.RecNo(), 0);
    // With no current row, field readers return empty text and zero instead of throwing. Only
    // Bookmark fails.
    EXPECT_EQ(FTable.FieldText("ChipName"), "");
    EXPECT_EQ(FTable.FieldInteger("Size"), 0);
    EXPECT_EQ(FTable.FieldText("Notes"), "");
    EXPECT_EQ(MessageOf([&] { (void)FTable.Bookmark(); }), "没有记录!");
}

TEST_F(TableReading, NextOnTheLastRowStaysThereAndSetsAtEnd) {
    Query("ChipList", "");
    FTable.Last();
    EXPECT_FALSE(FTable.AtEnd());
    // Six rows, so Last is RecNo 6, which is ID 7 because there is no ID 6.
    EXPECT_EQ(FTable.RecNo(), 6);
    FTable.Next();
    // Next on the last row sets AtEnd but keeps that row, so ID 7 is still readable.
    EXPECT_TRUE(FTable.AtEnd());
    EXPECT_EQ(FTable.FieldInteger("ID"), 7);
    FTable.Prior();
    EXPECT_FALSE(FTable.AtEnd());
    EXPECT_EQ(FTable.FieldInteger("ID"), 5);
    FTable.First();
    FTable.Prior();
    // Prior on the first row works the same way: AtStart is set and ID 1 stays current.
    EXPECT_TRUE(FTable.AtStart());
    EXPECT_EQ(FTable.FieldInteger("ID"), 1);
    FTable.SetRecNo(4);
    EXPECT_EQ(FTable.FieldInteger("ID"), 4);
    // A RecNo beyond the six rows is ignored, not clamped.
    FTable.SetRecNo(40); // outside: stays
    EXPECT_EQ(FTable.RecNo(), 4);
    // Fields takes the field's position, so Fields(1) is the second column, the chip name of ID 4.
    EXPECT_EQ(FTable.Fields(1).AsString(), "W25X40");
}

TEST_F(TableReading, FilterSetWhileClosedIsAppliedOnceAtOpen) {
    int evaluations = 0;
    FTable.OnFilterRecord = [&](TNqEDataSet&) {
        ++evaluations;
        return true;
    };
    Query("ChipList", "ChipType <> 0");
    // The callback runs once for each of the six rows. It accepts every row, so the text filter
    // alone leaves IDs 1 and 5.
    EXPECT_EQ(evaluations, 6);
    EXPECT_EQ(Column("ID"), (std::vector<std::string>{"1", "5"}));
}

TEST_F(TableReading, PasswordFailures) {
    // A wrong password fails Open and leaves the table inactive.
    EXPECT_EQ(MessageOf([&] { Query("ChipList", "", "wrong"); }), "数据库拒绝访问!");
    EXPECT_FALSE(FTable.Active());
    // Without a password after reconnecting, the login prompt is asked; its default answer cancels.
    FDatabase.Close();
    FTable.SetTableName("ChipList");
    // The database was closed, so no password is held. Open asks the login prompt, and the default
    // prompt makes it throw ENqAbort.
    EXPECT_THROW(FTable.Open(), ENqAbort);
    EXPECT_FALSE(FTable.Active());
    std::string asked;
    TNqHostHooks::SetLoginPrompt([&](const std::string& path) -> std::optional<std::string> {
        asked = path;
        return "secret";
    });
    FTable.Open();
    // The prompt receives the database file path, and its answer is used as the password.
    EXPECT_EQ(asked, FPath);
    EXPECT_EQ(FTable.RecordCount(), 6);
    FTable.Close();
    TNqHostHooks::SetLoginPrompt([](const std::string&) -> std::optional<std::string> { return "nope"; });
    // A wrong answer from the prompt gives the same denial as a wrong password.
    EXPECT_EQ(MessageOf([&] { FTable.Open(); }), "数据库拒绝访问!");
}

TEST_F(TableReading, SetPasswordOnATableConnectsItsDatabase) {
    FDatabase.Close();
    EXPECT_FALSE(FDatabase.Connected());
    // Setting a password on the table connects its database at once, even though the table is not
    // opened.
    FTable.SetPassword("secret");
    EXPECT_TRUE(FDatabase.Connected());
    EXPECT_TRUE(FDatabase.CanAccess());
    EXPECT_EQ(FDatabase.GetTableNames(), (std::vector<std::string>{"ChipList", "ManuList"}));
}

TEST_F(TableReading, MessagesOfTheFailureTable) {
    EXPECT_EQ(MessageOf([&] { Query("Chips", ""); }), "没有找到数据表:'Chips'");
    EXPECT_FALSE(FTable.Active());
    Query("ChipList", "");
    EXPECT_EQ(MessageOf([&] { (void)FTable.FieldText("Capacity"); }), "Field 'Capacity' not found");
    EXPECT_EQ(MessageOf([&] { FTable.SetTableName("ManuList"); }),
              "Cannot perform this operation on an open dataset");
    EXPECT_EQ(MessageOf([&] { FDatabase.SetFileName("x"); }),
              "Cannot perform this operation on an open database");
    // Bookmark 1000 matches no row.
    EXPECT_EQ(MessageOf([&] { FTable.GotoBookmark(1000); }), "没有找到书签!");
    TNqDatabase twin;
    // A second database with the same path is refused, because FDatabase already holds that name.
    EXPECT_EQ(MessageOf([&] { twin.SetDatabaseName(FPath); }), "Duplicate database name '" + FPath + "'");
    TNqDatabase unnamed;
    EXPECT_EQ(MessageOf([&] { unnamed.Open(); }), "Database name missing");
    TNqTable stray;
    stray.SetSessionName("Nowhere");
    stray.SetDatabaseName(FPath);
    EXPECT_EQ(MessageOf([&] { stray.Open(); }), "Invalid session name Nowhere");
    TNqSession nameless;
    // A session with no name cannot be activated.
    EXPECT_EQ(MessageOf([&] { nameless.SetActive(true); }), "Session name missing");
    // A filter that does not parse leaves the table open without it.
    FTable.Close();
    FTable.SetPassword("secret");
    FTable.SetFilter("ID = = 1");
    // Open throws on the filter text, yet the table is left active and unfiltered, with all six
    // rows.
    EXPECT_THROW(FTable.Open(), std::exception);
    EXPECT_TRUE(FTable.Active());
    EXPECT_EQ(FTable.RecordCount(), 6);
}

TEST_F(TableReading, ChangingTheFilterOfAnOpenTable) {
    Query("ChipList", "Size > 1000000");
    EXPECT_EQ(FTable.RecordCount(), 3);
    FTable.SetFilter("Manufacture = 'winbond'");
    // The filter compares case by default: only one row spells the maker "winbond", while three
    // rows exceed 1000000 in Size.
    EXPECT_EQ(FTable.RecordCount(), 1);
    FTable.SetFilterOptions(foCaseInsensitive);
    // Case-insensitive matching gives the three Winbond chips.
    EXPECT_EQ(FTable.RecordCount(), 3);
    // A bad filter is refused and the previous one stays.
    EXPECT_THROW(FTable.SetFilter("Manufacture = "), std::exception);
    EXPECT_EQ(FTable.Filter(), "Manufacture = 'winbond'");
    EXPECT_EQ(FTable.RecordCount(), 3);
    FTable.SetFiltered(false);
    EXPECT_EQ(FTable.RecordCount(), 6);
    // Turning the filter off also moves the cursor back to the first row.
    EXPECT_EQ(FTable.RecNo(), 1);
}

TEST_F(TableReading, IndexSelection) {
    Query("ChipList", "");
    EXPECT_EQ(FTable.CurrentIndex(), 0); // the primary index
    FTable.SetIndexName("byname");
    EXPECT_EQ(FTable.CurrentIndex(), 1);
    EXPECT_EQ(Column("ChipName"),
              (std::vector<std::string>{"24C16", "AT24C02", "MX25L6405", "W25Q32", "W25Q64", "W25X40"}));
    // An unknown index name falls back to the primary index (0) without throwing.
    FTable.SetIndexName("missing");
    EXPECT_EQ(FTable.CurrentIndex(), 0);
    ASSERT_EQ(FTable.IndexDefs().size(), 2u);
    EXPECT_EQ(FTable.IndexDefs()[1].Fields, "Manufacture,ChipName");
    EXPECT_EQ(FTable.FieldDefs()[1].Size, 32);
    Query("ManuList", "");
    // ManuList has no index at all, which shows as -1.
    EXPECT_EQ(FTable.CurrentIndex(), -1);
}

TEST_F(TableReading, BookmarksAndSearching) {
    Query("ChipList", "ChipType = 0");
    // Among the filtered IDs 2, 3, 4 and 7, RecNo 3 is ID 4.
    FTable.SetRecNo(3);
    const TNqBookmark mark = FTable.Bookmark();
    FTable.First();
    FTable.GotoBookmark(mark);
    EXPECT_EQ(FTable.FieldInteger("ID"), 4);
    EXPECT_TRUE(FTable.BookmarkValid(mark));
    EXPECT_FALSE(FTable.BookmarkValid(1)); // ID 1 is an EEPROM, filtered away

    // FindMatching uses the filter text also while Filtered is false.
    FTable.SetFiltered(false);
    FTable.SetFilter("Manufacture = 'Atmel'");
    EXPECT_TRUE(FTable.FindFirst());
    EXPECT_EQ(FTable.FieldInteger("ID"), 1);
    EXPECT_TRUE(FTable.FindNext());
    EXPECT_EQ(FTable.FieldInteger("ID"), 5);
    EXPECT_FALSE(FTable.FindNext());
    EXPECT_TRUE(FTable.FindLast());
    EXPECT_EQ(FTable.FieldInteger("ID"), 5);
    EXPECT_TRUE(FTable.FindPrior());
    EXPECT_EQ(FTable.FieldInteger("ID"), 1);
}

TEST_F(TableReading, LocateAndLookup) {
    Query("ChipList", "");
    struct TCase {
        std::string Fields;
        std::vector<TNqValue> Values;
        unsigned Options;
        std::int32_t Id; // 0: not found
    };
    const TCase cases[] = {
        {"ID", {std::int64_t{5}}, 0, 5},  // primary index
        {"ID", {std::string("4")}, 0, 4}, // text converted
        {"ID", {std::int64_t{6}}, 0, 0},  //
        {"Manufacture;ChipName", {std::string("WINBOND"), std::string("w25x40")}, loCaseInsensitive, 4},
        {"Manufacture;ChipName", {std::string("WINBOND"), std::string("w25x40")}, 0, 0}, // scan, exact case
        {"Manufacture;ChipName",
         {std::string("Winbond"), std::string("W25Q")},
         loCaseInsensitive | loPartialKey,
         2},
        {"ChipName", {std::string("mx25")}, loCaseInsensitive | loPartialKey, 7}, // no such index: scan
        {"Size;ChipType", {std::int64_t{8388608}, std::int64_t{0}}, 0, 3},
    };
    // Each case starts from First. A failed locate leaves the cursor there, on ID 1, which the
    // else branch checks.
    for (const TCase& c : cases) {
        FTable.First();
        const bool found = FTable.LocateRow(c.Fields, c.Values, c.Options);
        EXPECT_EQ(found, c.Id != 0) << c.Fields;
        if (found)
            EXPECT_EQ(FTable.FieldInteger("ID"), c.Id) << c.Fields;
        else
            EXPECT_EQ(FTable.FieldInteger("ID"), 1) << c.Fields;
    }
    FTable.First();
    // LookupRow returns the requested fields of the matching row without moving the cursor, which
    // stays on ID 1.
    const auto values = FTable.LookupRow("ID", {std::int64_t{7}}, "ChipName;Size");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::get<std::string>(values[0]), "MX25L6405");
    EXPECT_EQ(std::get<std::int64_t>(values[1]), 8388608);
    EXPECT_EQ(FTable.FieldInteger("ID"), 1);
    // No match gives an empty result rather than an exception.
    EXPECT_TRUE(FTable.LookupRow("ID", {std::int64_t{70}}, "ChipName").empty());
}

TEST_F(TableReading, MasterDetailRange) {
    TNqTable master;
    master.SetDatabase(&FDatabase);
    master.SetTableName("ChipList");
    master.SetIndexName("ByName");
    master.Open();
    FTable.SetTableName("ChipList");
    FTable.SetIndexName("ByName");
    FTable.SetMasterFields("Manufacture");
    FTable.SetMasterSource(&master);
    // The detail table shows only the rows whose Manufacture equals that of the master's current
    // row, using the ByName index.
    FTable.Open();
    EXPECT_TRUE(FTable.RangeApplied());
    EXPECT_EQ(Column("ChipName"), (std::vector<std::string>{"24C16", "AT24C02"})); // Atmel
    // In ByName order (24C16, AT24C02, MX25L6405, W25Q32 …), RecNo 4 is W25Q32.
    master.SetRecNo(4);                                                            // W25Q32 of Winbond
    // The index ignores case: "winbond" belongs to the same range.
    EXPECT_EQ(Column("ChipName"), (std::vector<std::string>{"W25Q32", "W25Q64", "W25X40"}));
    // Making a table the master of its own detail is refused.
    EXPECT_EQ(MessageOf([&] { master.SetMasterSource(&FTable); }), "Circular datalinks are not allowed");
    FTable.SetMasterSource(nullptr);
    // Clearing the master source removes the range, and all six rows are visible again.
    EXPECT_FALSE(FTable.RangeApplied());
    EXPECT_EQ(FTable.RecordCount(), 6);
}

TEST_F(TableReading, DatabaseNamesInSessions) {
    // A table that names a file directly gets a temporary database, freed when it closes.
    TNqTable direct;
    // substr(0) makes a separate string with the same path. The table finds FDatabase by that path
    // instead of creating its own database.
    direct.SetDatabaseName(FFolder.File("DataBase.Dat").substr(0)); // same path as FDatabase: shares it
    direct.SetTableName("ManuList");
    direct.Open();
    EXPECT_EQ(direct.AttachedDatabase(), &FDatabase);
    direct.Close();

    TNqSession session("Other");
    TNqTable other;
    other.SetSessionName("Other");
    other.SetDatabaseName(FPath);
    // Setting the password creates a temporary database in the named session. The database is
    // removed again when the table closes.
    other.SetPassword("secret");
    ASSERT_EQ(session.Databases().size(), 1u);
    TNqDatabase* temporary = session.Databases()[0];
    EXPECT_TRUE(temporary->IsTemporary());
    other.SetTableName("ChipList");
    other.Open();
    EXPECT_EQ(other.RecordCount(), 6);
    other.Close();
    EXPECT_TRUE(session.Databases().empty());
}

} // namespace
