// nqdb's commands over the table object: import, dump with filters, delete and update, and files made
// by nqdb alone reading back identically for every cipher and mode.

#include "NqdbCsv.h"
#include "NqdbRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "ID,Name,Code,Small,Word,Ok,Ratio,Price,Day,At,When,Big,Data,Note";
// Rows as dump writes them (blobs and memos in hexadecimal); the auto-increment IDs are those import
// gives.
constexpr const char* kRows =
    "1,W25Q64,EF4017,-5,65535,True,0.5,12.25,2024-02-29,13:45:01.250,"
    "1999-12-31 23:59:59.999,-9000000000,DEADBEEF,6D656D6F\n"
    "2,中文名,,0,0,False,-1e+300,0,0001-01-01,00:00:00.000,1899-12-30 00:00:00.000,0,,\n"
    "3,\"two\nlines\",X,32767,1,True,3,0,9999-12-31,23:59:59.999,2000-01-01 00:00:00.000,1,00,7A\n";

class NqdbRows : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nqdb-rows-XXXXXX";
        FDir = ::mkdtemp(pattern);
        FPath = FDir + "/rows.dat";
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string WriteCsv(const std::string& text) {
        const std::string path = FDir + "/rows" + std::to_string(++FFiles) + ".csv";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void MakeFile(const std::vector<std::string>& createOptions) {
        std::vector<std::string> create = {"create", FPath};
        create.insert(create.end(), createOptions.begin(), createOptions.end());
        const TRun created = Nqdb(create);
        ASSERT_EQ(created.Status, 0) << created.Err;
        const TRun added = Nqdb({"add-table",
                                 FPath,
                                 "T",
                                 "--field",
                                 "ID:AutoInc",
                                 "--field",
                                 "Name:String:20",
                                 "--field",
                                 "Code:FixedChar:6",
                                 "--field",
                                 "Small:Smallint",
                                 "--field",
                                 "Word:Word",
                                 "--field",
                                 "Ok:Boolean",
                                 "--field",
                                 "Ratio:Float",
                                 "--field",
                                 "Price:Currency",
                                 "--field",
                                 "Day:Date",
                                 "--field",
                                 "At:Time",
                                 "--field",
                                 "When:DateTime",
                                 "--field",
                                 "Big:Largeint",
                                 "--field",
                                 "Data:Blob",
                                 "--field",
                                 "Note:Memo",
                                 "--index",
                                 "ByID:ID:primary",
                                 "--index",
                                 "ByName:Name:nocase"});
        ASSERT_EQ(added.Status, 0) << added.Err;
    }

    std::string FDir, FPath;
    int FFiles = 0;
};

TEST_F(NqdbRows, FilesMadeByNqdbReadBackIdenticallyForEveryCipherAndMode) {
    std::vector<std::vector<std::string>> variants = {{}, {"--compress"}};
    for (const char* cipher : {"Blowfish", "Twofish", "Gost"})
        for (const char* mode : {"0", "1", "2", "3", "4"})
            variants.push_back({"--encrypt", cipher, "--mode", mode, "--password", "pw", "--compress"});
    const std::string csv = WriteCsv(std::string(kHeader) + "\n" + kRows);
    for (const auto& variant : variants) {
        SCOPED_TRACE(::testing::PrintToString(variant));
        std::filesystem::remove(FPath);
        MakeFile(variant);
        const std::string password = variant.empty() || variant[0] != "--encrypt" ? "" : "pw";
        const TRun imported = Nqdb({"import", FPath, "T", csv, "--password", password});
        ASSERT_EQ(imported.Status, 0) << imported.Err;
        EXPECT_EQ(imported.Out, "imported 3 rows\n");
        const TRun dumped = Nqdb({"dump", FPath, "T", "--password", password});
        ASSERT_EQ(dumped.Status, 0) << dumped.Err;
        EXPECT_EQ(dumped.Out, std::string(kHeader) + "\n" + kRows);
    }
}

TEST_F(NqdbRows, FiltersDeletesAndUpdatesGoThroughTheTable) {
    MakeFile({"--encrypt", "Blowfish", "--password", "pw"});
    ASSERT_EQ(
        Nqdb({"import", FPath, "T",
              WriteCsv("Name,Small\nW25Q64,1\nw25q32,2\nAT24C02,3\nMX25L,4\nW25X40,5\n"), "--password", "pw"})
            .Status,
        0);
    auto names = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"dump", FPath, "T", "--password", "pw"};
        args.insert(args.end(), extra.begin(), extra.end());
        const TRun run = Nqdb(args);
        EXPECT_EQ(run.Status, 0) << run.Err;
        std::string list;
        std::istringstream lines(run.Out);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            list += line.substr(line.find(',') + 1, line.find(',', line.find(',') + 1) - line.find(',') - 1) +
                    " ";
        return list;
    };
    EXPECT_EQ(names({"--filter", "Name = 'W25*'"}), "W25Q64 W25X40 ");
    EXPECT_EQ(names({"--filter", "Name = 'W25*'", "--nocase"}), "W25Q64 w25q32 W25X40 ");
    EXPECT_EQ(names({"--filter", "Name = 'W25*'", "--nopartial"}), "");
    EXPECT_EQ(names({"--filter", "Name like '%25%'", "--nocase", "--index", "ByName"}),
              "MX25L w25q32 W25Q64 W25X40 ");
    EXPECT_EQ(names({"--filter", "Small >= 4"}), "MX25L W25X40 ");

    const TRun deleted = Nqdb({"delete", FPath, "T", "--password", "pw", "--filter", "Small > 3"});
    EXPECT_EQ(deleted.Status, 0) << deleted.Err;
    EXPECT_EQ(deleted.Out, "deleted 2 rows\n");
    const TRun updated = Nqdb({"update", FPath, "T", "--password", "pw", "--filter", "Name like 'w25%'",
                               "--nocase", "--set", "Name=Winbond part", "--set", "Data=00FF"});
    EXPECT_EQ(updated.Status, 0) << updated.Err;
    EXPECT_EQ(updated.Out, "updated 2 rows\n");
    EXPECT_EQ(names({}), "Winbond part Winbond part AT24C02 ");
    EXPECT_EQ(names({"--filter", "Data = '\xFF'"}), "");

    // Key values that collide are refused with the engine's message, and the update stops there.
    const TRun clash =
        Nqdb({"update", FPath, "T", "--password", "pw", "--filter", "ID = 3", "--set", "ID=1"});
    EXPECT_EQ(clash.Status, 1);
    EXPECT_EQ(clash.Err, "无效唯一字段值:'1'\n");
}

TEST_F(NqdbRows, BadInputIsReportedWithItsLine) {
    MakeFile({});
    struct TCase {
        std::string Csv;
        std::string Err;
    };
    const TCase cases[] = {
        {"Name,Nope\nx,1\n", "Field 'Nope' not found"},
        {"Name,Small\nok,1\nbad,x\n", "line 3: 'x' is not a valid integer value (1 rows imported before)"},
        {"Name,Small\n\"open,1\n", "line 2: quoted field without its closing quote"},
        {"Name,Data\nx,ABC\n", "line 2: 'ABC' is not hexadecimal bytes"},
        {"Name,Small\nx\n", "line 2: 1 fields, the header has 2"},
        {"Name,Small\nx,70000\n", "line 2: 70000 is not a valid value for field 'Small'"},
        {"", "no header line"},
    };
    for (const TCase& c : cases) {
        const TRun run = Nqdb({"import", FPath, "T", WriteCsv(c.Csv)});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    }
    EXPECT_EQ(Nqdb({"delete", FPath, "T"}).Status, 2);
    EXPECT_EQ(Nqdb({"update", FPath, "T", "--filter", "ID=1"}).Status, 2);
    EXPECT_EQ(Nqdb({"update", FPath, "T", "--filter", "ID=1", "--set", "=1"}).Status, 2);
    const TRun badFilter = Nqdb({"dump", FPath, "T", "--filter", "ID = "});
    EXPECT_EQ(badFilter.Status, 1);
    EXPECT_FALSE(badFilter.Err.empty());
}

TEST_F(NqdbRows, TwoImportsAtOnceIntoOneTableKeepEveryRow) {
    MakeFile({});
    constexpr int kRows = 3000;
    std::vector<std::string> csvs;
    for (const char* prefix : {"a", "b"}) {
        std::string text = "Name,Small\n";
        for (int i = 0; i < kRows; ++i)
            text += prefix + std::to_string(i) + "," + std::to_string(i % 100) + "\n";
        csvs.push_back(WriteCsv(text));
    }
    int pipes[2][2];
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        ASSERT_EQ(::pipe(pipes[child]), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const TRun run = Nqdb({"import", FPath, "T", csvs[static_cast<std::size_t>(child)]});
            const std::string said = run.Out + run.Err;
            (void)!::write(pipes[child][1], said.data(), said.size());
            ::_exit(run.Status);
        }
        ::close(pipes[child][1]);
        children.push_back(pid);
    }
    for (int child = 0; child < 2; ++child) {
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipes[child][0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(pipes[child][0]);
        int status = -1;
        ::waitpid(children[static_cast<std::size_t>(child)], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
        EXPECT_EQ(said, "imported " + std::to_string(kRows) + " rows\n");
    }

    // The file opens and holds both imports whole: every ID once, every name once; each import held the
    // file throughout, so its rows follow each other.
    const TRun dump = Nqdb({"dump", FPath, "T", "--index", "ByID"});
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    std::istringstream lines(dump.Out);
    std::string line;
    std::getline(lines, line);
    std::set<std::string> names;
    std::string firstPrefixes, secondPrefixes;
    int expectedId = 1;
    while (std::getline(lines, line)) {
        const std::size_t comma = line.find(',');
        EXPECT_EQ(line.substr(0, comma), std::to_string(expectedId));
        names.insert(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
        std::string& prefixes = expectedId <= kRows ? firstPrefixes : secondPrefixes;
        if (prefixes.find(line[comma + 1]) == std::string::npos)
            prefixes += line[comma + 1];
        ++expectedId;
    }
    EXPECT_EQ(firstPrefixes.size(), 1u) << firstPrefixes;
    EXPECT_EQ(secondPrefixes.size(), 1u) << secondPrefixes;
    EXPECT_EQ(expectedId - 1, 2 * kRows);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * kRows));
}

TEST(NqdbCsv, QuotedFieldsAndLines) {
    const auto rows = ParseCsv("a,\"b,c\"\r\n\n\"x\"\"y\",\"two\nlines\",\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Fields, (std::vector<std::string>{"a", "b,c"}));
    EXPECT_EQ(rows[1].Line, 3);
    EXPECT_EQ(rows[1].Fields, (std::vector<std::string>{"x\"y", "two\nlines", ""}));
    EXPECT_EQ(HexBytes("00aBff"), (TBytes{0x00, 0xAB, 0xFF}));
}

} // namespace
