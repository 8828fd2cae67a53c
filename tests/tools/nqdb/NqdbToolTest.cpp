// The nqdb command line over files it creates and the engine fills.

#include "NqdbOutput.h"
#include "NqdbRun.h"
#include "TestDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

class NqdbTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nqdb-test-XXXXXX";
        FDir = ::mkdtemp(pattern);
        FPath = FDir + "/chips.dat";
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // A database made by nqdb, filled through the engine.
    void MakeChipFile(const std::vector<std::string>& createOptions, const std::string& password = "") {
        std::vector<std::string> create = {"create", FPath};
        create.insert(create.end(), createOptions.begin(), createOptions.end());
        ASSERT_EQ(Nqdb(create).Status, 0);
        const TRun added =
            Nqdb({"add-table", FPath, "ChipList", "--field", "ID:Integer", "--field", "ChipName:String:16",
                  "--field", "Data:Blob", "--field", "Ok:Boolean", "--index",
                  "ByName:ChipName,ID:unique:nocase", "--index", "ByID:ID:primary"});
        ASSERT_EQ(added.Status, 0) << added.Err;
        TNqDBFileIO file;
        file.OpenFile(FPath);
        ASSERT_TRUE(file.CheckPassword(password));
        TNqTableIO table(file, "ChipList");
        table.OpenTable();
        // ByName order kept by hand: "a,b" sorts first.
        auto front = [](int index, const TRowList& rows) {
            return index == 0 ? std::size_t{0} : rows.size();
        };
        table.AppendRecord({IntegerSlot(ftInteger, 2), StringSlot("W25Q64", 16), TBytes{0xDE, 0xAD},
                            IntegerSlot(ftBoolean, 1)});
        table.AppendRecord(
            {IntegerSlot(ftInteger, 1), StringSlot("a,\"b\"", 16), TBytes{}, IntegerSlot(ftBoolean, 0)},
            front);
    }

    std::string FDir, FPath;
};

TEST_F(NqdbTool, DumpsRowsInRecordOrderAndIndexOrder) {
    MakeChipFile({"--compress"});
    const TRun records = Nqdb({"dump", FPath, "chiplist"});
    EXPECT_EQ(records.Status, 0) << records.Err;
    EXPECT_EQ(records.Out, "ID,ChipName,Data,Ok\n"
                           "2,W25Q64,DEAD,True\n"
                           "1,\"a,\"\"b\"\"\",,False\n");
    const TRun byName = Nqdb({"dump", FPath, "ChipList", "--index", "BYNAME"});
    EXPECT_EQ(byName.Out, "ID,ChipName,Data,Ok\n"
                          "1,\"a,\"\"b\"\"\",,False\n"
                          "2,W25Q64,DEAD,True\n");
}

TEST_F(NqdbTool, EncryptedFileNeedsItsPassword) {
    MakeChipFile({"--encrypt", "Twofish", "--mode", "2", "--password", "Qx7Lm2Vr9Tk4Hs8Wd3Np"},
                 "Qx7Lm2Vr9Tk4Hs8Wd3Np");
    EXPECT_EQ(Nqdb({"dump", FPath, "ChipList", "--password", "Qx7Lm2Vr9Tk4Hs8Wd3Np"}).Out.substr(20, 17),
              "2,W25Q64,DEAD,Tru");
    const TRun wrong = Nqdb({"dump", FPath, "ChipList", "--password", "nope"});
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_EQ(wrong.Err, "数据库拒绝访问!\n");
    EXPECT_EQ(Nqdb({"dump", FPath, "ChipList"}).Status, 1);
}

TEST_F(NqdbTool, InfoAndTables) {
    MakeChipFile({"--encrypt", "gost", "--mode", "4", "--password", "x"}, "x");
    ASSERT_EQ(
        Nqdb({"add-table", FPath, "ManuList", "--field", "ManuName:String:32", "--field", "Type:Integer"})
            .Status,
        0);
    EXPECT_EQ(Nqdb({"tables", FPath}).Out, "ChipList\nManuList\n");
    EXPECT_EQ(Nqdb({"info", FPath}).Out, "Version: 1.0\n"
                                         "Encrypted: yes\n"
                                         "Encryption: Gost\n"
                                         "Mode: 4\n"
                                         "Compression: none\n"
                                         "Verify blobs: no\n"
                                         "Tables: 2\n"
                                         "  ChipList: 4 fields, 2 indexes, 2 rows\n"
                                         "  ManuList: 2 fields, 0 indexes, 0 rows\n");
}

TEST_F(NqdbTool, EngineErrorsExitOneUsageErrorsExitTwo) {
    MakeChipFile({});
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Err; // start of the message
    };
    const Case cases[] = {
        {{"dump", FPath, "Nope"}, 1, "没有找到数据表:'Nope'"},
        {{"dump", FPath, "ChipList", "--index", "ByWhat"}, 1, "Index 'ByWhat' not found"},
        {{"info", FDir + "/missing.dat"}, 1, "Cannot open file " + FDir + "/missing.dat"},
        {{"create", FPath}, 1, "Cannot create file"},
        {{"add-table", FPath, "chiplist", "--field", "A:Integer"}, 1, "Table 'chiplist' already exists"},
        {{"add-table", FPath, "T", "--field", "A:Integer", "--index", "I:B"},
         1,
         "Index 'I' names unknown field"},
        {{}, 2, "nqdb: no command given"},
        {{"list", FPath}, 2, "nqdb: unknown command list"},
        {{"dump", FPath}, 2, "nqdb: dump takes 2 argument(s)"},
        {{"create", FDir + "/n.dat", "--mode", "1"}, 2, "nqdb: --password and --mode need --encrypt"},
        {{"create", FDir + "/n.dat", "--encrypt", "AES"}, 2, "nqdb: --encrypt must be"},
        {{"create", FDir + "/n.dat", "--encrypt", "Gost", "--mode", "5"}, 2, "nqdb: --mode must be 0 to 4"},
        {{"add-table", FPath, "T"}, 2, "nqdb: add-table needs at least one --field"},
        {{"add-table", FPath, "T", "--field", "A:Text"}, 2, "nqdb: --field A:Text: unknown type Text"},
        {{"add-table", FPath, "T", "--field", "A:String"}, 2, "nqdb: --field A:String: String needs a size"},
        {{"add-table", FPath, "T", "--field", "A:Integer:4"}, 2, "nqdb: --field A:Integer:4: only String"},
        {{"add-table", FPath, "T", "--field", "A:Integer", "--index", "I:A:fast"},
         2,
         "nqdb: --index I:A:fast"},
        {{"tables", FPath, "--bogus"}, 2, "nqdb: unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const TRun run = Nqdb(c.Args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err);
    }
    EXPECT_FALSE(std::filesystem::exists(FDir + "/n.dat"));
    EXPECT_EQ(Nqdb({"tables", FPath}).Out, "ChipList\n");
}

TEST(NqdbOutput, CsvQuotingAndHex) {
    EXPECT_EQ(CsvRow({"a", "b c", "x,y", "say \"hi\"", "line\nbreak", ""}),
              "a,b c,\"x,y\",\"say \"\"hi\"\"\",\"line\nbreak\",");
    EXPECT_EQ(HexText({0x00, 0xAB, 0x0F}), "00AB0F");
}

} // namespace
