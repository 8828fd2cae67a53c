// Stored form of field slots and blobs: encryption per slot, compression and encryption of blobs,
// blob areas, and reading them back.

#include "NqError.h"
#include "TestDatabase.h"
#include "TestHex.h"

#include <gtest/gtest.h>

namespace {

// Two string fields of one size, an integer, an unprocessed string and a blob.
TNqNewTable PairTable() {
    return {"Pairs",
            {{"A", ftString, 8, 0},
             {"B", ftString, 8, 0},
             {"N", ftInteger, 0, 0},
             {"Plain", ftString, 4, 1},
             {"Data", ftBlob, 0, 0}},
            {{"ByA", tiUnique, {"A", "N"}}}};
}

std::vector<TBytes> PairRow(const std::string& a, const std::string& b, std::int32_t n, const TBytes& data) {
    return {StringSlot(a, 8), StringSlot(b, 8), IntegerSlot(ftInteger, n), StringSlot("raw", 4), data};
}

class EncryptedFiles : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(EncryptedFiles, SlotsAndBlobsReadBackOnlyWithTheKey) {
    const auto [algo, mode] = GetParam();
    TNqNewDatabase options;
    options.Encrypted = true;
    options.EncryptAlgoName = algo;
    options.EncryptMode = static_cast<std::uint8_t>(mode);
    options.Password = "Qx7Lm2Vr9Tk4Hs8Wd3Np";
    options.CompressBlobs = true;
    options.VerifyBlobs = true;
    TTestDatabase db(options);
    TNqDBWriter::AddTable(*db.File, PairTable());
    const TBytes blob(5000, 0x42);
    {
        TNqTableIO table(*db.File, "Pairs");
        table.OpenTable();
        table.AppendRecord(PairRow("same", "same", 1234567, blob));
        table.AppendRecord(PairRow("中文", "other", -1, {}));
    }
    db.Reopen();
    TNqTableIO table(*db.File, "Pairs");
    table.OpenTable();
    const TRowEntry first = table.RowList(0)[0];
    // Not keyed yet: an encrypted slot cannot be decoded.
    EXPECT_THROW((void)table.ReadRecord(first), ENqCipherError);
    ASSERT_TRUE(db.File->CheckPassword("Qx7Lm2Vr9Tk4Hs8Wd3Np"));

    EXPECT_EQ(FieldText(table, first, 0), "same");
    EXPECT_EQ(FieldText(table, first, 2), "1234567");
    EXPECT_EQ(FieldText(table, first, 3), "raw");
    EXPECT_EQ(table.ReadBlobField(table.ReadRecord(first), 4), blob);
    EXPECT_EQ(table.ReadFieldValue(0, 4), blob);
    EXPECT_EQ(FieldText(table, table.RowList(0)[1], 0), "中文");
    EXPECT_EQ(FieldText(table, table.RowList(0)[1], 2), "-1");
    EXPECT_TRUE(table.ReadBlobField(table.ReadRecord(table.RowList(0)[1]), 4).empty());

    // Stored bytes: equal values of equal slot length are stored equal; the unprocessed field is
    // plain; the plaintext does not show.
    const std::uint8_t* stored = db.Image().data() + first.DataOffset;
    EXPECT_EQ(ToHex(stored, 9), ToHex(stored + 9, 9));
    // ECB leaves a slot shorter than the cipher's block as it is (9 bytes under Twofish's 16).
    const bool shortEcb = mode == 4 && std::string(algo) == "Twofish";
    EXPECT_EQ(ToHex(stored, 9) == ToHex(StringSlot("same", 8)), shortEcb);
    EXPECT_EQ(ToHex(stored + 22, 5), ToHex(StringSlot("raw", 4)));
}

INSTANTIATE_TEST_SUITE_P(AllCiphersAndModes, EncryptedFiles,
                         ::testing::Combine(::testing::Values("Blowfish", "Twofish", "Gost"),
                                            ::testing::Values(0, 1, 2, 3, 4)));

TNqBlobDescriptor DescriptorOf(TTestDatabase& db, TNqTableIO& table, int row, int field) {
    const auto& entry = table.RowList(0)[static_cast<std::size_t>(row)];
    return TNqBlobDescriptor::Parse(db.Image().data() + entry.DataOffset +
                                    table.FieldDefs()[field].SlotOffset);
}

TEST(BlobStorage, CompressedFramingAndAreas) {
    TNqNewDatabase options;
    options.CompressBlobs = true;
    TTestDatabase db(options);
    TNqDBWriter::AddTable(*db.File, {"B", {{"Data", ftBlob, 0, 0}, {"Raw", ftGraphic, 0, 1}}, {}});
    TNqTableIO table(*db.File, "B");
    table.OpenTable();
    const TBytes hundred(100, 'A'), three = {0x9C, 0x01, 0xF7}, sixtyFour(64, 0x11);
    table.AppendRecord({hundred, sixtyFour});
    table.AppendRecord({three, {}});

    const TNqBlobDescriptor big = DescriptorOf(db, table, 0, 0);
    const std::uint8_t* bytes = db.Image().data() + big.BlobOffset;
    EXPECT_EQ(GetLEInt32(bytes), 100);
    EXPECT_EQ(bytes[4], 0x78);
    EXPECT_EQ(big.AreaSize, 64);
    EXPECT_GT(big.AreaSize, big.BlobSize);

    // The unprocessed field is stored as it is: 64 bytes in a 128-byte area.
    const TNqBlobDescriptor raw = DescriptorOf(db, table, 0, 1);
    EXPECT_EQ(raw.BlobSize, 64);
    EXPECT_EQ(raw.AreaSize, 128);
    EXPECT_EQ(ToHex(db.Image().data() + raw.BlobOffset, 64), ToHex(sixtyFour));
    EXPECT_EQ(db.Image()[raw.BlobOffset + 64], 0);

    const TNqBlobDescriptor small = DescriptorOf(db, table, 1, 0);
    EXPECT_EQ(ToHex(db.Image().data() + small.BlobOffset, small.BlobSize), "FDFFFFFF9C01F7");
    const TNqBlobDescriptor empty = DescriptorOf(db, table, 1, 1);
    EXPECT_EQ(empty.BlobSize, 0);

    const TNqRecord first = table.ReadRecord(table.RowList(0)[0]);
    EXPECT_EQ(table.ReadBlobField(first, 0), hundred);
    EXPECT_EQ(table.ReadBlobField(first, 1), sixtyFour);
    const TNqRecord second = table.ReadRecord(table.RowList(0)[1]);
    EXPECT_EQ(table.ReadBlobField(second, 0), three);
    EXPECT_TRUE(table.ReadBlobField(second, 1).empty());
}

TEST(BlobStorage, ReadsPastTheEndOfTheFileLeaveZeros) {
    TTestDatabase db;
    TNqDBWriter::AddTable(*db.File, ChipTableDefinition());
    TNqTableIO table(*db.File, "ChipList");
    table.OpenTable();
    table.AppendRecord(ChipRow(0x01020304, "abc"));
    // Cut the file inside the record: the missing bytes read as zero.
    const auto entry = table.RowList(0)[0];
    db.Image().resize(static_cast<std::size_t>(entry.DataOffset) + 6);
    const TNqRecord record = table.ReadRecord(entry);
    EXPECT_EQ(GetLEInt32(record.Buffer.data()), 0x01020304);
    EXPECT_EQ(record.Buffer[4], 'a');
    EXPECT_EQ(record.Buffer[6], 0);
    EXPECT_EQ(record.Buffer.size(), 57u);
}

} // namespace
