// Writing records through the keyed path: key order across block boundaries, index heads,
// uniqueness, auto-increment, blob areas, changes and deletes read back after reopening, and what a
// write that fails part-way leaves in the file and in memory.

#include "ErrorMessage.h"
#include "FaultyMemoryStream.h"
#include "NqError.h"
#include "TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Builds ChipList field buffers; the true flag marks each field as given (a false flag with no
// bytes means no value), and the blob defaults to empty.
TNqFieldBuffers ChipFields(std::int32_t id, const std::string& name, const TBytes& data = {}) {
    return {{true, IntegerSlot(ftInteger, id)}, {true, StringSlot(name, 32)}, {true, data}};
}

// Collects the ID (field 0) of every row in the given list, in that list's order, by reading each
// record back.
std::vector<std::int32_t> Ids(TNqTableIO& table, int list) {
    std::vector<std::int32_t> ids;
    for (const TRowEntry& row : table.RowList(list))
        ids.push_back(static_cast<std::int32_t>(
            SlotInteger(table.FieldDefs()[0], table.ReadRecord(row).Buffer.data())));
    return ids;
}

// Collects the Name text (field 1) of every row in the given list, in that list's order.
std::vector<std::string> Names(TNqTableIO& table, int list) {
    std::vector<std::string> names;
    for (const TRowEntry& row : table.RowList(list))
        names.push_back(FieldText(table, row, 1));
    return names;
}

TEST(RecordWriting, AppendsAcrossTheBlockBoundaryInKeyOrder) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    // 1030 is more than the 1024 items a block holds, so both the record table and the index
    // chains need a second block.
    constexpr int kCount = 1030;
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 0; i < kCount; ++i) {
            const int id = (i * 7919) % kCount; // every id once, in scrambled order
            // Names run "chip" + (1030 - id), so name order as strings differs from ID order.
            table.AppendRecord(ChipFields(id, "chip" + std::to_string(kCount - id)));
        }
    }
    db.Reopen();
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    EXPECT_EQ(table.Header().RecordTotal, kCount);
    EXPECT_EQ(table.RecordTableBlocks().size(), 2u);
    EXPECT_EQ(table.IndexChainBlocks(0).size(), 2u);
    EXPECT_EQ(table.IndexChainBlocks(1).size(), 2u);
    std::vector<std::int32_t> expected(kCount);
    for (int i = 0; i < kCount; ++i)
        expected[i] = i;
    // Whatever the append order, ByID's list must run 0 to 1029 across the block boundary.
    EXPECT_EQ(Ids(table, 1), expected);
    const std::vector<std::string> names = Names(table, 2);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kCount));
}

TEST(RecordWriting, SmallestKeyBecomesTheIndexHead) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        table.AppendRecord(ChipFields(20, "m"));
        // A single record heads every index.
        EXPECT_EQ(table.Header().Indexes[0].IndexFirst, 0);
        table.AppendRecord(ChipFields(30, "z"));
        table.AppendRecord(ChipFields(10, "a"));
        // Record 2 (ID 10, "a") has the smallest key in both indexes, so both heads move to it
        // while the header is still in memory.
        EXPECT_EQ(table.Header().Indexes[0].IndexFirst, 2);
        EXPECT_EQ(table.Header().Indexes[1].IndexFirst, 2);
    }
    db.Reopen();
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    // After reopening, the head stored in the file agrees with what was held in memory.
    EXPECT_EQ(table.Header().Indexes[0].IndexFirst, 2);
    EXPECT_EQ(Ids(table, 1), (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(Names(table, 2), (std::vector<std::string>{"a", "m", "z"}));
}

TEST(RecordWriting, DuplicateUniqueKeysAreRefusedBeforeAnythingIsWritten) {
    TTestDatabase db;
    TNqDBWriter::AddTable(
        *db.File, {"T",
                   {{"ID", ftInteger, 0, 0}, {"Code", ftString, 8, 0}, {"N", ftSmallint, 0, 0}},
                   {{"ByID", tiPrimary, {"ID"}}, {"ByCode", tiUnique | tiCaseInsensitive, {"Code", "N"}}}});
    TNqTableIO table(*db.File, "T");
    table.OpenTable();
    auto row = [](std::int32_t id, const std::string& code, std::int16_t n) {
        return TNqFieldBuffers{{true, IntegerSlot(ftInteger, id)},
                               {true, StringSlot(code, 8)},
                               {true, IntegerSlot(ftSmallint, n)}};
    };
    table.AppendRecord(row(3, "abc", 1));
    table.AppendRecord(row(4, "abc", 2));
    const std::size_t size = db.Image().size();
    // ID 3 already belongs to record 0 under the primary index; the message quotes the refused key
    // value.
    EXPECT_EQ(MessageOf([&] { table.AppendRecord(row(3, "xyz", 1)); }), "无效唯一字段值:'3'");
    // "ABC",2 equals record 1's "abc",2 once case is ignored; a key with several fields is quoted
    // joined by commas.
    EXPECT_EQ(MessageOf([&] { table.AppendRecord(row(5, "ABC", 2)); }), "无效唯一字段值:'ABC,2'");
    EXPECT_EQ(table.Header().RecordTotal, 2);
    // The file size is unchanged, so both refusals came before any byte was written.
    EXPECT_EQ(db.Image().size(), size);
    // Changing a record may keep its own key, but not take another's.
    table.ModifyRecord(row(3, "ABC", 1), 0);
    // Record 1 would take record 0's key "ABC",1, so the change is refused.
    EXPECT_EQ(MessageOf([&] { table.ModifyRecord(row(4, "abc", 1), 1); }), "无效唯一字段值:'abc,1'");
    db.Reopen();
    TNqTableIO again(*db.File, "T");
    again.OpenTable();
    EXPECT_EQ(again.Header().RecordTotal, 2);
    EXPECT_EQ(FieldText(again, again.RowList(0)[0], 1), "ABC");
}

TEST(RecordWriting, AutoIncrementValuesFollowTheHighest) {
    TTestDatabase db;
    TNqDBWriter::AddTable(
        *db.File, {"T", {{"ID", ftAutoInc, 0, 0}, {"N", ftSmallint, 0, 0}}, {{"ByID", tiPrimary, {"ID"}}}});
    TNqTableIO table(*db.File, "T");
    table.OpenTable();
    auto row = [](std::int32_t id) {
        return TNqFieldBuffers{{true, IntegerSlot(ftAutoInc, id)}, {true, IntegerSlot(ftSmallint, 0)}};
    };
    // Zero is filled with 1 and then 2, 40 is kept, and the field with no value gets 41, one past
    // the highest.
    table.AppendRecord(row(0));
    table.AppendRecord(row(0));
    table.AppendRecord(row(40));
    table.AppendRecord({{false, {}}, {true, IntegerSlot(ftSmallint, 1)}}); // no value: the next one
    // 2 is already taken under the primary index, so an explicit value goes through the same
    // uniqueness check.
    EXPECT_EQ(MessageOf([&] { table.AppendRecord(row(2)); }), "无效唯一字段值:'2'");
    // Changing record 0 to 50 raises AutoIncValue to 50 because it is now the highest value.
    table.ModifyRecord(row(50), 0);
    db.Reopen();
    TNqTableIO again(*db.File, "T");
    again.OpenTable();
    EXPECT_EQ(again.Header().AutoIncValue, 50);
    // List 0 keeps record order with record 0 now 50; list 1 (ByID) is sorted.
    EXPECT_EQ(Ids(again, 0), (std::vector<std::int32_t>{50, 2, 40, 41}));
    EXPECT_EQ(Ids(again, 1), (std::vector<std::int32_t>{2, 40, 41, 50}));
}

TEST(RecordWriting, BlobAreasGrowInPlaceOnlyWhenTheyFit) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    auto descriptor = [&](int row) {
        const TNqRecord record = table.ReadRecord(table.RowList(0)[row]);
        return TNqBlobDescriptor::Parse(record.Buffer.data() + table.FieldDefs()[2].SlotOffset);
    };
    // A 64-byte blob gets a 128-byte area, leaving room to grow in place.
    table.AppendRecord(ChipFields(1, "a", TBytes(64, 1)));
    table.AppendRecord(ChipFields(2, "b", TBytes(10, 2)));
    const TNqBlobDescriptor first = descriptor(0);
    EXPECT_EQ(first.BlobSize, 64);
    EXPECT_EQ(first.AreaSize, 128);
    // Shorter: same place, same area.
    table.ModifyRecord(ChipFields(1, "a", TBytes(30, 3)), 0);
    EXPECT_EQ(descriptor(0).BlobOffset, first.BlobOffset);
    EXPECT_EQ(descriptor(0).AreaSize, 128);
    // Longer than the area and not last in the file: moved to the end.
    const std::int64_t end = static_cast<std::int64_t>(db.Image().size());
    // 200 bytes do not fit the 128-byte area, and record 1's blob lies after it, so the blob moves
    // to the old end of the file with a 256-byte area.
    table.ModifyRecord(ChipFields(1, "a", TBytes(200, 4)), 0);
    EXPECT_EQ(descriptor(0).BlobOffset, end);
    EXPECT_EQ(descriptor(0).AreaSize, 256);
    // Now last in the file: it grows where it is.
    table.ModifyRecord(ChipFields(1, "a", TBytes(300, 5)), 0);
    EXPECT_EQ(descriptor(0).BlobOffset, end);
    EXPECT_EQ(descriptor(0).AreaSize, 320);
    EXPECT_EQ(static_cast<std::int64_t>(db.Image().size()), end + 320);
    db.Reopen();
    TNqTableIO again(*db.File, "ChipList");
    again.OpenTable();
    EXPECT_EQ(again.ReadBlobField(again.ReadRecord(again.RowList(0)[0]), 2), TBytes(300, 5));
    // Record 1's blob, which sat after the first area, is left intact by the moves.
    EXPECT_EQ(again.ReadBlobField(again.ReadRecord(again.RowList(0)[1]), 2), TBytes(10, 2));
}

TEST(RecordWriting, ChangesAndDeletesSurviveReloading) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    // IDs 10 to 60 with names "b" to "g".
    for (int i = 1; i <= 6; ++i)
        table.AppendRecord(ChipFields(i * 10, std::string(1, static_cast<char>('a' + i))));
    // Positions refer to RowList(0): position 1 is ID 20, and after that position 0 is ID 10.
    table.DeleteRecord(1); // 20: stays linked in the chains
    table.DeleteRecord(0); // 10, the head of both chains
    // 30 moves past 50; 60 moves to the front of ByID: its chain predecessors include deleted records.
    table.ModifyRecord(ChipFields(55, "c"), 0);
    table.ModifyRecord(ChipFields(5, "z"), 3);
    const auto ids = Ids(table, 1);
    const auto names = Names(table, 2);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 40, 50, 55}));
    EXPECT_EQ(names, (std::vector<std::string>{"c", "e", "f", "z"}));
    db.Reopen();
    TNqTableIO again(*db.File, "ChipList");
    again.OpenTable();
    // RecordTotal still counts both deleted records, while the record list holds only the 4 live
    // ones.
    EXPECT_EQ(again.Header().RecordTotal, 6);
    EXPECT_EQ(Ids(again, 1), ids);
    EXPECT_EQ(Names(again, 2), names);
    EXPECT_EQ(again.RowList(0).size(), 4u);
}

// Loaded lists of a table equal what a fresh load of the file gives.
void ExpectSameLists(TNqTableIO& loaded, TNqDBMemoryStream& stream) {
    // Opens a second handle on the same memory stream by name, so the lists come only from the
    // bytes in the stream; reading each row's blob (field 2) makes a broken descriptor surface as
    // an error.
    TNqDBFileIO file;
    file.OpenFile(stream.Name(), mtMemory);
    TNqTableIO fresh(file, loaded.Name());
    fresh.OpenTable();
    ASSERT_EQ(fresh.RowListCount(), loaded.RowListCount());
    for (int k = 0; k < fresh.RowListCount(); ++k) {
        EXPECT_EQ(fresh.RowList(k), loaded.RowList(k)) << "list " << k;
        for (const TRowEntry& row : fresh.RowList(k))
            (void)fresh.ReadBlobField(fresh.ReadRecord(row), 2);
    }
    EXPECT_EQ(fresh.Header().RecordTotal, loaded.Header().RecordTotal);
}

// Every write of an append and of a change refused in turn: the file stays readable and the table
// in memory matches it.
class FailedWrites : public ::testing::TestWithParam<int> {};

TEST_P(FailedWrites, LeaveTheFileReadableAndTheTableMatchingIt) {
    // With 1024 existing records, the new record needs a new record table block; 3 appends within
    // the first block.
    const int existing = GetParam(); // 0: the first record; 1024: a new block; else in place
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        // The callback returns rows.size() for every list, so each record goes last; with keys 2,
        // 4, 6 each one is also the largest so far.
        for (int i = 0; i < existing; ++i)
            table.AppendRecord(ChipRow(i * 2 + 2, "n" + std::to_string(i)),
                               [](int, const TRowList& rows) { return rows.size(); });
    }
    // The image is copied once so that each attempt starts from the same bytes.
    const TBytes image = db.Image();
    int failures = 0;
    for (bool tear : {false, true})
        for (int failAt = 1;; ++failAt) {
            TFaultyMemoryStream stream(image);
            TNqDBFileIO file;
            file.OpenFile(stream.Name(), mtMemory);
            TNqTableIO table(file, "ChipList");
            table.OpenTable();
            stream.FailAt = failAt;
            stream.Tear = tear;
            // Key 1 goes first in both indexes: the header changes as well as the chains.
            const std::string message =
                MessageOf([&] { table.AppendRecord(ChipFields(1, "a", TBytes(70, 9))); });
            // MessageOf returns "(no error)" when the append finished; the lists are compared one
            // last time and the sweep for this mode ends.
            if (message == "(no error)") {
                ExpectSameLists(table, stream);
                break;
            }
            ++failures;
            // The message must name the record being appended, whose number equals the count
            // already there, and carry the injected error.
            EXPECT_NE(message.find("appending record " + std::to_string(existing)), std::string::npos)
                << message;
            EXPECT_NE(message.find("injected write error"), std::string::npos) << message;
            if (tear)
                continue; // a torn write may leave anything; reading it must still fail cleanly or work
            // After a whole write is refused, the lists in memory must equal those a fresh load of
            // the file gives.
            ExpectSameLists(table, stream);
            stream.FailAt = -1;
            // The table goes on working after the failure.
            table.AppendRecord(ChipFields(-1, "0"));
            ExpectSameLists(table, stream);
        }
    // Record, blob, chain items, header and links: each refused once, whole and torn.
    EXPECT_GE(failures, 2 * 6);
}

// 0 appends to an empty table, 3 writes within the first record table block, and 1024 starts a
// second block.
INSTANTIATE_TEST_SUITE_P(RecordWriting, FailedWrites, ::testing::Values(0, 3, 1024));

TEST(RecordWriting, FailedChangesLeaveTheFileReadable) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 1; i <= 5; ++i)
            table.AppendRecord(ChipFields(i, std::string(1, static_cast<char>('a' + i)), TBytes(100, 1)));
    }
    const TBytes image = db.Image();
    // Each failAt refuses one more write of the change, until the change gets through.
    for (int failAt = 1;; ++failAt) {
        TFaultyMemoryStream stream(image);
        TNqDBFileIO file;
        file.OpenFile(stream.Name(), mtMemory);
        TNqTableIO table(file, "ChipList");
        table.OpenTable();
        stream.FailAt = failAt;
        const std::string message =
            MessageOf([&] { table.ModifyRecord(ChipFields(9, "a", TBytes(500, 2)), 1); });
        // The lists are compared even after a failure, so a refused change must leave memory and
        // file in step.
        ExpectSameLists(table, stream);
        if (message == "(no error)")
            break;
        EXPECT_NE(message.find("changing record 1"), std::string::npos) << message;
    }
}

TEST(RecordWriting, BlobsAreWrittenAgainUntilTheyReadBackAndTheFailureIsReported) {
    TNqNewDatabase options;
    options.VerifyBlobs = true;
    options.CompressBlobs = true;
    TTestDatabase db(options);
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TFaultyMemoryStream stream(db.Image());
    // Only writes whose size is a multiple of 64 have a bit flipped, and only while CorruptCount
    // lasts.
    stream.CorruptIf = [](std::int64_t, std::size_t size) { return size % 64 == 0; };
    TNqDBFileIO file;
    file.OpenFile(stream.Name(), mtMemory);
    TNqTableIO table(file, "ChipList");
    table.OpenTable();
    const TBytes blob(1000, 7);

    stream.CorruptCount = 2;
    // Two corrupted writes are followed by a good one; with VerifyBlobs the blob is written again
    // until it reads back, so the append succeeds and uses up the count.
    table.AppendRecord(ChipFields(1, "a", blob));
    EXPECT_EQ(stream.CorruptCount, 0);
    EXPECT_EQ(table.ReadBlobField(table.ReadRecord(table.RowList(0)[0]), 2), blob);

    stream.CorruptCount = 3;
    const std::string message = MessageOf([&] { table.AppendRecord(ChipFields(2, "b", blob)); });
    // Three corrupted writes exhaust the retries; the append fails with a message giving the
    // number of writes, and RecordTotal stays 1.
    EXPECT_NE(message.find("reads back differently after 3 writes"), std::string::npos) << message;
    EXPECT_EQ(table.Header().RecordTotal, 1);
    ExpectSameLists(table, stream);
}

} // namespace
