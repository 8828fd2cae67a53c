// Editing through the table object: the visible rows follow each change, new rows get their default
// values, refusals leave the table as it was.

#include "NqBlobStream.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqTable.h"
#include "TableTestFiles.h"

#include <gtest/gtest.h>

namespace {

// Tests editing through a table object bound to a database over a fresh chip file. The fixture
// builds the file and links database and table; one helper lists the visible IDs and another
// inserts a whole row. Tests drive Insert, Append and Edit, then Post or Cancel. Through
// VisibleIds they check where rows land, which row stays current, and that refused posts and edits
// leave the state and row count as they were. Later tests add a table with defaulted and blob
// fields, and check that automatic flushing reaches the disk.
class TableEditing : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = FFolder.File("edit.dat");
        MakeChipFile(FPath, "");
        FDatabase.SetDatabaseName(FPath);
        FDatabase.SetKeepConnection(true);
        FTable.SetDatabase(&FDatabase);
        FTable.SetTableName("ChipList");
    }

    // Walks every visible row from First until Next past the last row sets AtEnd, then restores
    // the saved RecNo. Tests can therefore check the current row after calling it. With no visible
    // rows AtEnd already holds at First and the list comes back empty.
    std::vector<std::int32_t> VisibleIds() {
        std::vector<std::int32_t> ids;
        const int recNo = FTable.RecNo();
        for (FTable.First(); !FTable.AtEnd(); FTable.Next())
            ids.push_back(FTable.FieldInteger("ID"));
        FTable.SetRecNo(recNo);
        return ids;
    }

    // ChipType is set to 0 so the row matches the "ChipType = 0" filter of the first test. The
    // test checks that Post leaves the new row current.
    void InsertChip(std::int32_t id, const std::string& name, const std::string& maker) {
        FTable.Insert();
        FTable.FieldByName("ID").SetAsInteger(id);
        FTable.FieldByName("ChipName").SetAsString(name);
        FTable.FieldByName("Manufacture").SetAsString(maker);
        FTable.FieldByName("ChipType").SetAsInteger(0);
        FTable.Post();
    }

    TTempFolder FFolder;
    std::string FPath;
    TNqDatabase FDatabase;
    TNqTable FTable;
};

TEST_F(TableEditing, PostedRowsTakeTheirKeyPlaceAndBecomeCurrent) {
    FTable.SetFilter("ChipType = 0");
    FTable.SetFiltered(true);
    FTable.Open();
    // With ChipType = 0 the six chips (IDs 1, 2, 3, 4, 5, 7) narrow to IDs 2, 3, 4 and 7.
    EXPECT_EQ(VisibleIds(), (std::vector<std::int32_t>{2, 3, 4, 7}));
    InsertChip(6, "W25Q128", "Winbond");
    // Rows follow key order, so ID 6 lands between 4 and 7 rather than at the end.
    EXPECT_EQ(VisibleIds(), (std::vector<std::int32_t>{2, 3, 4, 6, 7}));
    EXPECT_EQ(FTable.FieldText("ChipName"), "W25Q128");
    // The filter is not evaluated for a new row: an EEPROM shows up too, in key order.
    FTable.Append();
    FTable.FieldByName("ID").SetAsInteger(0);
    FTable.FieldByName("ChipType").SetAsInteger(4);
    FTable.Post();
    // ID 0 has ChipType 4 and fails the filter, yet it still appears, first in key order, and is
    // current at RecNo 1.
    EXPECT_EQ(VisibleIds(), (std::vector<std::int32_t>{0, 2, 3, 4, 6, 7}));
    EXPECT_EQ(FTable.RecNo(), 1);
    // A changed key moves the row, which stays current.
    FTable.SetRecNo(2);
    FTable.Edit();
    FTable.FieldByName("ID").SetAsInteger(10);
    FTable.Post();
    EXPECT_EQ(VisibleIds(), (std::vector<std::int32_t>{0, 3, 4, 6, 7, 10}));
    EXPECT_EQ(FTable.RecNo(), 6);
    // The name W25Q32 shows that the current row is still the one that had ID 2.
    EXPECT_EQ(FTable.FieldText("ChipName"), "W25Q32");

    FTable.Close();
    FTable.SetFiltered(false);
    FTable.Open();
    // Unfiltered, the table holds the original IDs without 2, plus 0, 6 and 10: eight rows in all.
    EXPECT_EQ(VisibleIds(), (std::vector<std::int32_t>{0, 1, 3, 4, 5, 6, 7, 10}));
}

// ManuList starts empty and, unlike ChipList, keeps appended rows in the order they were posted.
// Winbond, Atmel and Macronix stay in that order.
TEST_F(TableEditing, RecordOrderAppendsLastAndDeleteKeepsThePosition) {
    FTable.SetTableName("ManuList");
    FTable.Open();
    for (const char* name : {"Winbond", "Atmel", "Macronix"}) {
        FTable.Append();
        FTable.FieldByName("ManuName").SetAsString(name);
        FTable.FieldByName("Type").SetAsInteger(1);
        FTable.Post();
        EXPECT_EQ(FTable.FieldText("ManuName"), name);
    }
    EXPECT_EQ(FTable.RecNo(), 3);
    FTable.SetRecNo(2);
    // Deleting Atmel at position 2 makes the next row, Macronix, current.
    FTable.Delete();
    EXPECT_EQ(FTable.RecordCount(), 2);
    EXPECT_EQ(FTable.FieldText("ManuName"), "Macronix");
    FTable.Delete(); // the last row: the cursor moves back
    EXPECT_EQ(FTable.FieldText("ManuName"), "Winbond");
    FTable.Delete();
    EXPECT_TRUE(FTable.AtEnd());
    // Delete on an empty table throws instead of doing nothing.
    EXPECT_THROW(FTable.Delete(), ENqDBError);
    FTable.Close();
    FTable.Open();
    EXPECT_EQ(FTable.RecordCount(), 0);
}

TEST_F(TableEditing, CancelAndRefusals) {
    FTable.Open();
    FTable.Edit();
    FTable.FieldByName("ChipName").SetAsString("changed");
    EXPECT_EQ(FTable.FieldText("ChipName"), "changed");
    FTable.Cancel();
    // Cancel brings back the stored name of the first row.
    EXPECT_EQ(FTable.FieldText("ChipName"), "AT24C02");
    // After Cancel the table is back in browse state, so writing a field is refused.
    EXPECT_THROW(FTable.FieldByName("ChipName").SetAsString("x"), ENqDBError);

    // A duplicate key is refused; the row stays in insert state until cancelled.
    FTable.Insert();
    // ID 3 already exists, so Post must fail on the duplicate key.
    FTable.FieldByName("ID").SetAsInteger(3);
    EXPECT_THROW(FTable.Post(), ENqDBError);
    EXPECT_EQ(FTable.State(), dsInsert);
    FTable.Cancel();
    // The refused insert added nothing: the count is still the six original chips.
    EXPECT_EQ(FTable.RecordCount(), 6);

    EXPECT_THROW(FTable.FieldByName("Size").SetAsString("big"), ENqDBError); // not in edit state
    FTable.Edit();
    try {
        FTable.FieldByName("Size").SetAsString("big");
        FAIL();
    } catch (const ENqDBError& e) {
        EXPECT_STREQ(e.what(), "'big' is not a valid integer value");
    }
    FTable.Cancel();

    FTable.Close();
    // Read-only is changed while the table is closed; the refusal then comes from Edit itself.
    FTable.SetReadOnly(true);
    FTable.Open();
    try {
        FTable.Edit();
        FAIL();
    } catch (const ENqDBError& e) {
        EXPECT_STREQ(e.what(), "Cannot modify a read-only dataset");
    }
}

TEST_F(TableEditing, MovingPostsPendingChanges) {
    FTable.Open();
    FTable.Edit();
    FTable.FieldByName("ChipSize").SetAsString("2 Kbit (256 B)");
    // Moving off a row in edit state posts it, so the state is browse again and the value was
    // kept.
    FTable.Next();
    EXPECT_EQ(FTable.State(), dsBrowse);
    FTable.First();
    EXPECT_EQ(FTable.FieldText("ChipSize"), "2 Kbit (256 B)");
}

TEST_F(TableEditing, NewRowDefaultsAndBlobStreams) {
    TNqDBFileIO file;
    file.OpenFile(FPath, mtDisk);
    // A Log table is added straight through file I/O. It covers an autoincrement key, date,
    // date-time, boolean and blob fields, and starts with no rows.
    TNqDBWriter::AddTable(file, {"Log",
                                 {{"N", ftAutoInc, 0, 0},
                                  {"Day", ftDate, 0, 0},
                                  {"At", ftDateTime, 0, 0},
                                  {"Ok", ftBoolean, 0, 0},
                                  {"Data", ftBlob, 0, 0}},
                                 {}});
    file.CloseFile();
    // The database is closed after the file changes on disk, so the table's next Open opens it
    // again.
    FDatabase.Close();
    FTable.SetTableName("Log");
    FTable.Open();
    FTable.Append();
    // A zero date-time value prints as the 1899-12-30 base date.
    EXPECT_EQ(FTable.FieldText("At"), "1899-12-30 00:00:00.000");
    // The date default is checked only to differ from the earliest date.
    EXPECT_NE(FTable.FieldText("Day"), "0001-01-01");
    EXPECT_EQ(FTable.FieldText("Ok"), "False");
    {
        // The stream lives in its own block, so it is gone before the boolean is set and the row
        // is posted. Writing 1, 2, 3, 4, seeking to 2 and writing one more byte 1 gives 1, 2, 1,
        // 4.
        TNqBlobStream stream(FTable.FieldByName("Data"), bmWrite);
        const std::uint8_t bytes[] = {1, 2, 3, 4};
        stream.Write(bytes, sizeof bytes);
        stream.Seek(2);
        stream.Write(bytes, 1);
    }
    FTable.FieldByName("Ok").SetAsBoolean(true);
    FTable.Post();
    // A second row posted with no values at all gets the next autoincrement number and an empty
    // blob.
    FTable.Append();
    FTable.Post();
    FTable.Close();
    FTable.Open();
    EXPECT_EQ(FTable.FieldInteger("N"), 1);
    EXPECT_EQ(FTable.FieldText("Ok"), "True");
    EXPECT_EQ(FTable.FieldByName("Data").AsBytes(), (TBytes{1, 2, 1, 4}));
    TNqBlobStream reader(FTable.FieldByName("Data"), bmRead);
    std::uint8_t buffer[8] = {};
    // The buffer has room for 8 bytes, but the read returns only the 4 stored bytes.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 4u);
    // A stream opened for reading refuses writes.
    EXPECT_THROW(reader.Write(buffer, 1), ENqDBError);
    FTable.Next();
    EXPECT_EQ(FTable.FieldInteger("N"), 2);
    EXPECT_TRUE(FTable.FieldByName("Data").AsBytes().empty());
}

TEST_F(TableEditing, AutoFlushPutsWritesOnTheDisk) {
    FDatabase.SetAutoFlushInterval(10);
    FDatabase.SetAutoFlush(true);
    FTable.Open();
    InsertChip(9, "flushed", "x");
    TNqDBFileIO* file = FDatabase.FileIO();
    ASSERT_NE(file, nullptr);
    // Polls every 10 ms, at most 500 times, which bounds the wait for the flush at about 5
    // seconds.
    for (int i = 0; i < 500 && !file->IsFlushed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(file->IsFlushed());
    // Auto-flush is turned off before the fixture is destroyed.
    FDatabase.SetAutoFlush(false);
}

} // namespace
