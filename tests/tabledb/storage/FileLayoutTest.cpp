// The byte layout the writer produces, read back through the reading path.

#include "NqError.h"
#include "TestDatabase.h"
#include "TestHex.h"

#include <gtest/gtest.h>

namespace {

// Returns the text of a fixed-size character field at the given offset; the checks below show it
// stops at the first NUL, so a 22-byte field holding a 21-character name reads back without
// padding.
std::string TextAt(const TBytes& image, std::size_t offset, std::size_t size) {
    return ReadCharArray(image.data() + offset, size);
}

// A new database with no tables is 3836 bytes; these checks read its signature at 0, its version
// at 22, its options block from 2332 and the directory's table count at 2804.
TEST(FileLayout, NewDatabaseHasHeaderOptionsAndEmptyDirectoryAtTheirOffsets) {
    TNqNewDatabase options;
    options.Encrypted = true;
    options.EncryptAlgoName = "gost";
    options.EncryptMode = 3;
    options.Password = "abc";
    options.CompressBlobs = true;
    TTestDatabase db(options);
    const TBytes& image = db.Image();
    ASSERT_EQ(image.size(), 3836u);
    EXPECT_EQ(TextAt(image, 0, 22), "TOLVA CUSTOM DATABASE");
    // The 21-character signature fills 21 of its 22 bytes, so byte 21 must be the terminating NUL.
    EXPECT_EQ(image[21], 0);
    EXPECT_EQ(TextAt(image, 22, 5), "1.0");
    EXPECT_EQ(image[2332], 1);                      // CompressBlobs
    EXPECT_EQ(TextAt(image, 2332 + 2, 33), "ZLIB"); // the registered spelling
    EXPECT_EQ(image[2332 + 35], 1);                 // Encrypted
    EXPECT_EQ(image[2332 + 36], 3);                 // EncryptMode
    // The options asked for "gost" in lower case; the stored name is "Gost", so the writer stores
    // its own spelling of the algorithm rather than the caller's.
    EXPECT_EQ(TextAt(image, 2332 + 37, 33), "Gost");
    // The 129-byte field at +327 holds text derived from the password "abc"; the test pins its
    // exact value so any change to that derivation shows up here.
    EXPECT_EQ(TextAt(image, 2332 + 327, 129), "AWS4qRTNKl50xPf/CCxNl/Ht+I=");
    EXPECT_EQ(GetLEInt32(image.data() + 2804), 0); // TableCount
}

TEST(FileLayout, TableHeaderFieldsAndIndexesAtTheirOffsets) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    const TBytes& image = db.Image();
    // Adding one table appends an 11685-byte table header straight after the 3836-byte base, and
    // the directory entry points to it.
    ASSERT_EQ(image.size(), 3836u + 11685u);
    EXPECT_EQ(GetLEInt32(image.data() + 2804), 1);
    // The directory's count is at 2804 and its first entry's offset field is at 2804 + 8; it
    // points at 3836, where the table header starts.
    EXPECT_EQ(GetLEInt32(image.data() + 2804 + 8), 3836);
    const std::uint8_t* h = image.data() + 3836;
    EXPECT_EQ(ReadCharArray(h, 33), "ChipList");
    EXPECT_EQ(GetLEInt32(h + 37), 0); // RecordTotal
    EXPECT_EQ(GetLEInt32(h + 45), 3); // FieldCount
    // Field entries are 43 bytes each and start at h + 49, so h + 49 + 43 is entry 1, the Name
    // field.
    const std::uint8_t* name = h + 49 + 43;
    EXPECT_EQ(ReadCharArray(name, 33), "Name");
    EXPECT_EQ(name[33], ftString);
    // Inside a field entry the name takes 33 bytes, the type byte is at 33 and the declared size
    // is a 32-bit value at 34.
    EXPECT_EQ(GetLEInt32(name + 34), 32);
    EXPECT_EQ(h[49 + 2 * 43 + 33], ftBlob);
    // The index count is at h + 4177; index entries are 78 bytes from h + 4181, so h + 4181 + 78
    // is entry 1, ByName.
    EXPECT_EQ(GetLEInt32(h + 4177), 2); // IndexCount
    const std::uint8_t* byName = h + 4181 + 78;
    EXPECT_EQ(ReadCharArray(byName, 33), "ByName");
    EXPECT_EQ(byName[33], tiCaseInsensitive);
    EXPECT_EQ(GetLEInt32(byName + 34), 1);
    // An index entry's field list starts at 34: ByName lists field 1, and -1 ends the list.
    EXPECT_EQ(GetLEInt32(byName + 38), -1);
    // The chain offset at 66 stays 0 until a record is added, so an empty table has no chain
    // blocks.
    EXPECT_EQ(GetLEInt32(byName + 66), 0); // no chain yet

    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    ASSERT_EQ(table.FieldDefs().size(), 3u);
    // Slots are packed in field order: ID takes 4 bytes at 0, Name 33 at 4 (32 characters plus
    // NUL), and the blob descriptor 20 at 37, so 37 + 20 = 57 is the record size.
    EXPECT_EQ(table.FieldDefs()[1].SlotOffset, 4);
    EXPECT_EQ(table.FieldDefs()[1].SlotSize, 33);
    EXPECT_EQ(table.FieldDefs()[2].SlotOffset, 37);
    EXPECT_EQ(table.RecordSize(), 57);
    ASSERT_EQ(table.IndexDefs().size(), 2u);
    EXPECT_EQ(table.IndexDefs()[0].Options, tiPrimary);
    EXPECT_EQ(table.IndexDefs()[1].Fields, std::vector<int>{1});
    // RowList(0) is the record order and RowList(k + 1) is index k's order; with no records every
    // list is empty.
    EXPECT_TRUE(table.RowList(0).empty());
    EXPECT_TRUE(table.RowList(2).empty());
}

TEST(FileLayout, SlotSizesOfEveryType) {
    TTestDatabase db;
    TNqNewTable def{"Types", {}, {}};
    // Each pair is a type and its expected slot size for a declared size of 5: string types get
    // size + 1 (6), blob-like types a 20-byte descriptor, and all others a fixed width that
    // ignores the declared size.
    const std::pair<TFieldType, std::int64_t> types[] = {
        {ftString, 6},   {ftFixedChar, 6}, {ftSmallint, 2},    {ftWord, 2},      {ftBoolean, 2},
        {ftInteger, 4},  {ftAutoInc, 4},   {ftDate, 4},        {ftTime, 4},      {ftFloat, 8},
        {ftCurrency, 8}, {ftDateTime, 8},  {ftLargeint, 8},    {ftBlob, 20},     {ftMemo, 20},
        {ftGraphic, 20}, {ftFmtMemo, 20},  {ftParadoxOle, 20}, {ftDBaseOle, 20}, {ftTypedBinary, 20},
        {ftOraBlob, 20}, {ftOraClob, 20}};
    for (const auto& [type, size] : types)
        def.Fields.push_back({"F" + std::to_string(def.Fields.size()), type, 5, 0});
    TNqDBWriter::AddTable(*db.File, def);
    // The table was created as "Types" and is opened as "types", which works because table names
    // match without regard to case.
    TNqTableIO table(*db.File, "types");
    table.OpenTable();
    std::int64_t offset = 0;
    // Slots sit back to back, so each expected offset is the running sum of the earlier sizes; for
    // example F2 sits at 6 + 6 = 12.
    for (std::size_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(table.FieldDefs()[i].SlotSize, types[i].second) << FieldTypeName(types[i].first);
        EXPECT_EQ(table.FieldDefs()[i].SlotOffset, offset);
        offset += types[i].second;
    }
    EXPECT_EQ(table.RecordSize(), offset);
    // ftAutoInc is entry 6 of the list, and AutoIncField reports that field's position.
    EXPECT_EQ(table.AutoIncField(), 6);
}

// 1025 is one record more than a record table block holds, so the writer must link a second block.
TEST(FileLayout, RecordTableAndIndexChainsOf1025Records) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 0; i < 1025; ++i)
            table.AppendRecord(ChipRow(i, "chip" + std::to_string(i)));
    }
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    EXPECT_EQ(table.Header().RecordTotal, 1025);
    ASSERT_EQ(table.RecordTableBlocks().size(), 2u);
    const TBytes& image = db.Image();
    const std::int32_t first = table.RecordTableBlocks()[0], second = table.RecordTableBlocks()[1];
    EXPECT_EQ(first, table.Header().RecordTableOffset);
    // Each record table block begins with a 4-byte link to the next block; the first links to the
    // second, and the second ends the chain with 0.
    EXPECT_EQ(GetLEInt32(image.data() + first), second); // NextBlock
    EXPECT_EQ(GetLEInt32(image.data() + second), 0);     // last block
    // Record 1024 is item 0 of the second block; the rest of that block is zero.
    EXPECT_EQ(GetLEInt32(image.data() + second + 4), table.RecordItems()[1024].DataOffset);
    // Record items are 5 bytes (a 4-byte data offset, then the deleted flag), so second + 4 + 5 is
    // item 1 of the second block, which is still unused and therefore zero.
    EXPECT_EQ(GetLEInt32(image.data() + second + 4 + 5), 0);
    EXPECT_EQ(table.RowList(0).size(), 1025u);
    EXPECT_EQ(table.RowList(0)[1024].RecordIndex, 1024);
    EXPECT_EQ(FieldText(table, table.RowList(0)[1024], 1), "chip1024");
    // Both indexes get the same check: index chain blocks also start with a 4-byte link, followed
    // by 8-byte items holding a record number and the next record, so item 1023 at chain + 4 +
    // 1023 * 8 points on to record 1024 in the second chain block.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(table.IndexChainBlocks(k).size(), 2u);
        const std::int32_t chain = table.IndexChainBlocks(k)[0];
        EXPECT_EQ(GetLEInt32(image.data() + chain), table.IndexChainBlocks(k)[1]);
        // Item r holds (r, next): appended last each time, the chain runs in record order.
        EXPECT_EQ(GetLEInt32(image.data() + chain + 4 + 1023 * 8), 1023);
        EXPECT_EQ(GetLEInt32(image.data() + chain + 4 + 1023 * 8 + 4), 1024);
        EXPECT_EQ(table.RowList(k + 1).size(), 1025u);
    }
    // Every record was appended at the end of each index, so record 0 remains the primary index's
    // head.
    EXPECT_EQ(table.Header().Indexes[0].IndexFirst, 0);
}

TEST(FileLayout, IndexOrderFollowsTheChain) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    // Keep ByName sorted by name: each new record goes before the first greater name.
    auto byName = [&](const std::string& name) {
        // The callback receives the index number and that index's current row list and returns the
        // insert position; returning rows.size() appends at the end, so only index 1 (ByName) is
        // kept sorted.
        return [&table, name](int index, const TRowList& rows) -> std::size_t {
            if (index != 1)
                return rows.size();
            std::size_t p = 0;
            // A linear scan stops at the first name that is not less than the new one, so equal
            // names go before earlier equal names.
            while (p < rows.size() && FieldText(table, rows[p], 1) < name)
                ++p;
            return p;
        };
    };
    // Each ID is the character code of its one-letter name, so IDs are unique and the primary
    // index stays valid.
    for (const std::string name : {"m", "c", "x", "a", "d"})
        table.AppendRecord(ChipRow(static_cast<std::int32_t>(name[0]), name), byName(name));
    // Closing and reopening rebuilds the row lists from the chains in the file rather than from
    // what is held in memory.
    table.CloseTable();
    table.OpenTable();
    std::string order;
    for (const auto& row : table.RowList(2))
        order += FieldText(table, row, 1);
    EXPECT_EQ(order, "acdmx");
    // "a" was the fourth record appended (record 3), so it becomes ByName's head.
    EXPECT_EQ(table.Header().Indexes[1].IndexFirst, 3);
    std::string records;
    for (const auto& row : table.RowList(0))
        records += FieldText(table, row, 1);
    // The record list keeps the append order whatever the index order is.
    EXPECT_EQ(records, "mcxad");
}

TEST(FileLayout, DeletedRecordsStayInTheFileButInNoRowList) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 0; i < 5; ++i)
            table.AppendRecord(ChipRow(i, "n" + std::to_string(i)));
        // DeleteRecord takes a position in RowList(0), not a record number: after record 1 is
        // gone, position 2 holds record 3, as the next comment notes.
        table.DeleteRecord(1);
        table.DeleteRecord(2); // now record 3
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(table.RowList(k).size(), 3u);
    }
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    // RecordTotal still counts the deleted records because their items stay in the record table.
    EXPECT_EQ(table.Header().RecordTotal, 5);
    EXPECT_EQ(table.RecordItems()[1].Deleted, 1);
    EXPECT_EQ(table.RecordItems()[3].Deleted, 1);
    for (int k = 0; k < 3; ++k) {
        std::vector<std::int32_t> ids;
        for (const auto& row : table.RowList(k))
            ids.push_back(row.RecordIndex);
        EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 2, 4})) << "list " << k;
    }
    // The chain still links the deleted records.
    const std::int32_t chain = table.IndexChainBlocks(0)[0];
    // chain + 4 + 8 + 4 is the next field of item 1 (the deleted record 1); it still points at
    // record 2, so readers must skip deleted records while following the chain.
    EXPECT_EQ(GetLEInt32(db.Image().data() + chain + 4 + 8 + 4), 2);
}

TEST(FileLayout, TableWithoutRecordsNeverReadsItsRecordTableOffset) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    // 3836 + 33 is the RecordTableOffset field of the table header, just after its 33-byte name;
    // setting it far past the image end checks that a table with RecordTotal 0 never follows it.
    PutLE32(db.Image().data() + 3836 + 33, 0x7FFFFF00);
    // Reopen reloads the file from the edited image so the change is read back.
    db.Reopen();
    TNqTableIO table(*db.File, "ChipList");
    ASSERT_NO_THROW(table.OpenTable());
    EXPECT_TRUE(table.RowList(0).empty());
    EXPECT_TRUE(table.RowList(1).empty());
}

TEST(FileLayout, IndexWithoutChainHasAnEmptyRowList) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 0; i < 3; ++i)
            table.AppendRecord(ChipRow(i, "x"));
    }
    // With ByName's chain offset zeroed, only list 2 loses its rows; the record list and ByID's
    // list still hold 3 rows.
    PutLE32(db.Image().data() + 3836 + 4181 + 78 + 66, 0); // ByName's IndexChainOffset
    db.Reopen();
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    EXPECT_EQ(table.RowList(0).size(), 3u);
    EXPECT_EQ(table.RowList(1).size(), 3u);
    EXPECT_TRUE(table.RowList(2).empty());
}

TEST(FileLayout, LoopingIndexChainEndsAfterRecordTotalSteps) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    std::int32_t chain;
    {
        TNqTableIO table(*db.File, "ChipList");
        table.OpenTable();
        for (int i = 0; i < 4; ++i)
            table.AppendRecord(ChipRow(i, "x"));
        chain = table.IndexChainBlocks(0)[0];
    }
    // 0 -> 1 -> 2 -> 3 -> 1 -> ...
    PutLE32(db.Image().data() + chain + 4 + 3 * 8 + 4, 1);
    db.Reopen();
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    std::vector<std::int32_t> ids;
    for (const auto& row : table.RowList(1))
        ids.push_back(row.RecordIndex);
    // The walk stops after RecordTotal (4) steps, yielding 0, 1, 2, 3 once each instead of looping
    // forever.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2, 3}));
    // A chain made a ring at its head still yields RecordTotal steps, skipping deleted records.
    PutLE32(db.Image().data() + chain + 4 + 3 * 8 + 4, 0);
    // Block start + 4 skips the link and 2 * 5 reaches item 2; + 4 is that item's deleted flag,
    // which marks record 2 as deleted.
    db.Image()[table.RecordTableBlocks()[0] + 4 + 2 * 5 + 4] = 1;
    db.Reopen();
    TNqTableIO again(*db.File, "ChipList");
    again.OpenTable();
    // Four steps visit 0, 1, 2 and 3; record 2 is skipped because it is deleted, which leaves 3
    // rows.
    EXPECT_EQ(again.RowList(1).size(), 3u);
}

TEST(FileLayout, TableNamesMatchIgnoringCase) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition("ChipList"));
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition("ManuList"));
    // Names come back in directory order with the spelling used when each table was created.
    EXPECT_EQ(db.File->GetTableNames(), (std::vector<std::string>{"ChipList", "ManuList"}));
    TNqTableIO lower(*db.File, "chiplist");
    lower.OpenTable();
    EXPECT_EQ(lower.DirectoryIndex(), 0);
    TNqTableIO upper(*db.File, "MANULIST");
    upper.OpenTable();
    EXPECT_EQ(upper.DirectoryIndex(), 1);
    TNqTableIO missing(*db.File, "Chips");
    try {
        missing.OpenTable();
        FAIL();
    } catch (const ENqDBError& e) {
        // The test pins the exact text of the message, including the quoted name that was asked
        // for.
        EXPECT_STREQ(e.what(), "没有找到数据表:'Chips'");
    }
    // A failed open leaves the table unloaded rather than half-loaded.
    EXPECT_FALSE(missing.IsLoaded());
    // A new name that differs from an existing one only in case counts as a duplicate and is
    // refused.
    EXPECT_THROW(TNqDBWriter::AddTable(*db.File, ChipTableDefinition("CHIPLIST")), ENqDBError);
}

TEST(FileLayout, StringOfFieldSizeCharactersEndsWithNulInTheLastByte) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    const std::string name32(32, 'W');
    // The name is 35 characters but the field holds 32, so the stored value is cut to the first
    // 32.
    table.AppendRecord(ChipRow(1, name32 + "cut"));
    const TNqRecord record = table.ReadRecord(table.RowList(0)[0]);
    // The Name slot starts at 4; byte 4 + 31 is the last character kept and byte 4 + 32, the
    // slot's 33rd byte, is always the NUL.
    EXPECT_EQ(record.Buffer[4 + 31], 'W');
    EXPECT_EQ(record.Buffer[4 + 32], 0);
    EXPECT_EQ(FieldText(table, table.RowList(0)[0], 1), name32);
}

TEST(FileLayout, AutoIncrementFillsZeroValues) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, {"T", {{"ID", ftAutoInc, 0, 0}, {"N", ftSmallint, 0, 0}}, {}});
    TNqTableIO table(*db.File, "T");
    table.OpenTable();
    table.AppendRecord({IntegerSlot(ftAutoInc, 0), IntegerSlot(ftSmallint, -5)});
    table.AppendRecord({IntegerSlot(ftAutoInc, 10), IntegerSlot(ftSmallint, 1)});
    table.AppendRecord({IntegerSlot(ftAutoInc, 0), IntegerSlot(ftSmallint, 2)});
    table.CloseTable();
    table.OpenTable();
    // A zero value is replaced with the highest value so far plus one: the first record gets 1,
    // the explicit 10 is kept, and the third gets 11; AutoIncValue holds that highest value, 11.
    EXPECT_EQ(table.Header().AutoIncValue, 11);
    EXPECT_EQ(FieldText(table, table.RowList(0)[0], 0), "1");
    EXPECT_EQ(FieldText(table, table.RowList(0)[0], 1), "-5");
    EXPECT_EQ(FieldText(table, table.RowList(0)[2], 0), "11");
}

} // namespace
