// Damaged and hostile files: every count, offset and length is checked before use, so a bad file
// gives a database error, never a crash, a hang or a huge allocation.

#include "NqError.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// Used by MakeSample to encrypt the file and by ReadEverything to open it.
const char* kPassword = "pw";

// Opens the image and reads every row of every list of every table, blobs included. Returns the
// error text, or "" when everything read.
std::string ReadEverything(const TBytes& image) {
    // The image is opened through the memory stream's name with mtMemory, so each damaged copy is
    // read directly.
    TNqDBMemoryStream stream(image);
    try {
        TNqDBFileIO file;
        file.OpenFile(stream.Name(), mtMemory);
        (void)file.CheckPassword(kPassword);
        for (const std::string& name : file.GetTableNames()) {
            TNqTableIO table(file, name);
            table.OpenTable();
            // Every row list of every table is walked and every blob field read, so record, index
            // and blob offsets all get used.
            for (int k = 0; k < table.RowListCount(); ++k)
                for (const TRowEntry& entry : table.RowList(k)) {
                    const TNqRecord record = table.ReadRecord(entry);
                    for (std::size_t f = 0; f < table.FieldDefs().size(); ++f)
                        if (IsBlobFieldType(table.FieldDefs()[f].FieldType))
                            (void)table.ReadBlobField(record, static_cast<int>(f));
                }
        }
    } catch (const ENqDBError& e) {
        // Engine and cipher errors become their text. Any other exception leaves the function and
        // fails the test.
        return e.what();
    } catch (const ENqCipherError& e) {
        return e.what();
    }
    return "";
}

// The image plus the record-table block offset, the first chain block of each index, and the rows
// of list 0, so damage can be aimed at known places.
struct TSample {
    TBytes Image;
    std::int32_t RecordBlock = 0;
    std::vector<std::int32_t> ChainBlocks;
    std::vector<TRowEntry> Rows;
};

// An encrypted, compressed file with one table of three records (one deleted) and two indexes.
TSample MakeSample() {
    TNqNewDatabase options;
    options.Encrypted = true;
    // Encryption and blob compression make the reader also pass through decryption and
    // decompression.
    options.EncryptMode = 1;
    options.Password = kPassword;
    options.CompressBlobs = true;
    TTestDatabase db(options);
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TSample sample;
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    table.AppendRecord(ChipRow(1, "one", TBytes(300, 'x')));
    table.AppendRecord(ChipRow(2, "two", {1, 2, 3}));
    table.AppendRecord(ChipRow(3, "three"));
    // Removes the row at position 1, so one of the three records is deleted.
    table.DeleteRecord(1);
    sample.RecordBlock = table.RecordTableBlocks()[0];
    sample.ChainBlocks = {table.IndexChainBlocks(0)[0], table.IndexChainBlocks(1)[0]};
    sample.Rows = table.RowList(0);
    // The image is taken after all writes, so the offsets saved above point into it.
    sample.Image = db.Image();
    return sample;
}

constexpr std::size_t kHeader = 3836;

TEST(DamagedFile, TheSampleReadsWhole) {
    EXPECT_EQ(ReadEverything(MakeSample().Image), "");
}

TEST(DamagedFile, EachBadCountOffsetOrLengthGivesAClearError) {
    const TSample s = MakeSample();
    // Offset of the first listed row's record data, the base for the blob damage cases.
    const std::size_t data = static_cast<std::size_t>(s.Rows[0].DataOffset);
    struct Case {
        const char* Name;
        std::size_t Offset;
        std::int32_t Value;
        const char* Message;
    };
    // The image length, so values like size + 10 point past the end.
    const std::int32_t size = static_cast<std::int32_t>(s.Image.size());
    const Case cases[] = {
        {"table count 257", 2804, 257, "table count 257"},
        {"negative table count", 2804, -1, "table count -1"},
        {"header beyond the end", 2804 + 8, size - 100, "the header of table 0"},
        {"header inside the fixed area", 2804 + 8, 27, "the header of table 0"},
        {"field count 97", kHeader + 45, 97, "field count 97"},
        {"index count -1", kHeader + 4177, -1, "index count -1"},
        {"huge record total", kHeader + 37, 0x7FFFFFFF, "record total 2147483647"},
        {"negative record total", kHeader + 37, -5, "record total -5"},
        {"record table outside", kHeader + 33, size + 10, "record table block at"},
        {"record table at zero", kHeader + 33, 0, "record table block at 0"},
        {"index chain outside", kHeader + 4181 + 66, 0x7FFFFFF0, "index 'ByID' block at"},
        {"index head out of range", kHeader + 4181 + 70, 9, "links to record 9"},
        {"index next out of range", static_cast<std::size_t>(s.ChainBlocks[1]) + 4 + 4, -7,
         "links to record -7"},
        {"index key field 3", kHeader + 4181 + 34, 3, "names field 3"},
        {"index without key", kHeader + 4181 + 34, -1, "has no key field"},
        {"record data outside", static_cast<std::size_t>(s.RecordBlock) + 4, size + 1, "record at"},
        {"record data in the header", static_cast<std::size_t>(s.RecordBlock) + 4, 100, "record at 100"},
        {"negative string size", kHeader + 49 + 43 + 34, -2, "has size -2"},
        {"string longer than the file", kHeader + 49 + 43 + 34, 0x7FFFFFF0, "do not fit the file"},
        {"blob beyond the end", data + 37, size - 10, "blob at"},
        {"negative blob size", data + 41, -1, "blob size -1"},
        {"blob size beyond the end", data + 41, 0x7FFFFFFF, "blob at"},
    };
    // Each case writes one little-endian int32 into a fresh copy. The error text must contain the
    // expected fragment, which quotes the bad value, e.g. "table count 257".
    for (const auto& c : cases) {
        TBytes image = s.Image;
        PutLE32(image.data() + c.Offset, static_cast<std::uint32_t>(c.Value));
        const std::string message = ReadEverything(image);
        EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
    }
}

TEST(DamagedFile, UnsupportedFieldTypeIsAGeneralError) {
    TBytes image = MakeSample().Image;
    // Each of these type bytes must give the engine's general error text, not a specific message.
    for (std::uint8_t type : {0, 8, 24, 35, 255}) {
        image[kHeader + 49 + 33] = type;
        EXPECT_EQ(ReadEverything(image), "常规错误!") << int(type);
    }
}

TEST(DamagedFile, RecordTableChainThatLoopsOrEndsEarly) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, {"T", {{"N", ftInteger, 0, 0}}, {}});
    std::int32_t first;
    {
        TNqTableIO table(*db.File, "T");
        table.OpenTable();
        // With 1024 records per block, 2100 records need three record-table blocks, so the first
        // block links on to another.
        for (int i = 0; i < 2100; ++i)
            table.AppendRecord({IntegerSlot(ftInteger, i)});
        ASSERT_EQ(table.RecordTableBlocks().size(), 3u);
        first = table.RecordTableBlocks()[0];
    }
    TBytes looping = db.Image();
    // Pointing the first block's link at itself must be reported as a loop, and 0 as a block at 0,
    // rather than hanging.
    PutLE32(looping.data() + first, static_cast<std::uint32_t>(first));
    EXPECT_NE(ReadEverything(looping).find("returns to its block"), std::string::npos);
    TBytes ended = db.Image();
    PutLE32(ended.data() + first, 0);
    EXPECT_NE(ReadEverything(ended).find("block at 0"), std::string::npos);
}

TEST(DamagedFile, TruncatedFiles) {
    const TBytes image = MakeSample().Image;
    // Cuts from empty to partway through the data; every cut must yield some error, never success.
    for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{27}, std::size_t{2400},
                             std::size_t{3835}, std::size_t{3836}, std::size_t{5000}, std::size_t{15600}}) {
        const std::string message =
            ReadEverything(TBytes(image.begin(), image.begin() + static_cast<long>(size)));
        EXPECT_NE(message, "") << size;
    }
}

// Every byte of every structure set to a few telling values: whatever happens must be a clean error
// or a successful read.
TEST(DamagedFile, SingleByteDamageAnywhereInTheStructures) {
    const TSample s = MakeSample();
    std::set<std::size_t> positions;
    // Adds n positions from from, clipped to the image size.
    auto range = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n && i < s.Image.size(); ++i)
            positions.insert(i);
    };
    range(0, 27);
    range(2332, 71);
    range(2332 + 327, 32);
    range(2804, 16);
    range(kHeader, 49 + 3 * 43);
    range(kHeader + 4177, 4 + 2 * 78);
    // Record table: 4 bytes plus 5 per row for three rows. Chains: 4 plus 8 per row. Each row: its
    // first 57 data bytes.
    range(static_cast<std::size_t>(s.RecordBlock), 4 + 3 * 5);
    for (std::int32_t chain : s.ChainBlocks)
        range(static_cast<std::size_t>(chain), 4 + 3 * 8);
    for (const auto& row : s.Rows)
        range(static_cast<std::size_t>(row.DataOffset), 57);
    for (std::size_t p : positions)
        for (int value : {0x00, 0xFF, 0x80, 0x7F, -1}) {
            TBytes image = s.Image;
            image[p] = value < 0 ? static_cast<std::uint8_t>(image[p] ^ 1) : static_cast<std::uint8_t>(value);
            (void)ReadEverything(image); // must return, and only with an engine error
        }
}

TEST(DamagedFile, RandomDamageAcrossTheWholeFile) {
    const TSample s = MakeSample();
    // The fixed seed makes the 1500 damaged images the same on every run, so a failing round can
    // be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 1500; ++round) {
        TBytes image = s.Image;
        // Each round changes 1 to 8 random bytes anywhere. Only returning with an engine error
        // matters, not which one.
        const int hits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < hits; ++i)
            image[random() % image.size()] = static_cast<std::uint8_t>(random());
        (void)ReadEverything(image);
    }
}

} // namespace
