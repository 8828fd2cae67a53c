// vellcrest-cli compare: two files as the buffers they make, their differing ranges and the exit status.
#include "CliRun.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class CliCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-compare-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    TRun Run(const std::string& Arguments) const { return RunCli(Folder, "", Arguments); }
    std::string Write(const std::string& Name, const std::string& Bytes) const {
        std::ofstream(Folder / Name, std::ios::binary) << Bytes;
        return "'" + (Folder / Name).string() + "'";
    }

    std::filesystem::path Folder;
};

} // namespace

TEST_F(CliCompareTest, RangesSizesAndExitStatus) {
    std::string image(0x3000, '\x5A');
    const std::string a = Write("a.bin", image);
    EXPECT_EQ(Run("compare " + a + " " + Write("same.bin", image)).Status, 0);
    EXPECT_EQ(Run("compare " + a + " " + Write("same.bin", image)).Out, "equal\n");

    std::string changed = image;
    changed[0] = 0;
    for (int i = 0x1000; i <= 0x1FFF; ++i)
        changed[i] = 0;
    const std::string b = Write("b.bin", changed);
    auto run = Run("compare " + a + " " + b);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "0x00000000-0x00000000 1\n"
                       "0x00001000-0x00001FFF 4096\n"
                       "differ: 4097 bytes in 2 ranges\n");

    // The same bytes as Intel HEX: compared as the buffer the file makes, not as text.
    const std::string hex = (Folder / "a.hex").string();
    ASSERT_EQ(Run("convert " + a + " '" + hex + "' --size 12288").Status, 0);
    EXPECT_EQ(Run("compare '" + hex + "' " + a).Status, 0);

    // A shorter file goes on as 0xFF: only its used part and the longer file's non-0xFF bytes differ,
    // and the sizes are named.
    run = Run("compare " + Write("short.bin", image.substr(0, 0x10)) + " " + a);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("0x00000010-0x00002FFF 12272\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("has 16 bytes"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("is 12272 bytes longer"), std::string::npos) << run.Out;
    // An erased tail is no byte difference, but the files still differ in size.
    run = Run("compare " + Write("ab.bin", "ab") + " " + Write("abff.bin", "ab\xFF\xFF"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("differ: 0 bytes in 0 ranges"), std::string::npos) << run.Out;
    // --size makes both the same length.
    EXPECT_EQ(
        Run("compare " + Write("ab.bin", "ab") + " " + Write("abff.bin", "ab\xFF\xFF") + " --size 4").Status,
        0);

    // Errors are status 2, as for the other commands.
    EXPECT_EQ(Run("compare " + a).Status, 2);
    EXPECT_EQ(Run("compare " + a + " '" + (Folder / "missing.bin").string() + "'").Status, 2);
    EXPECT_EQ(Run("compare " + a + " " + Write("bad.hex", ":10000000ZZ\n")).Status, 2);
}

TEST_F(CliCompareTest, JsonHoldsTheRanges) {
    const auto run = Run("compare --json " + Write("a.bin", "abcdef") + " " + Write("b.bin", "aXYdefgh"));
    EXPECT_EQ(run.Status, 1);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out;
    EXPECT_EQ(object["size_a"].toInt(), 6);
    EXPECT_EQ(object["size_b"].toInt(), 8);
    EXPECT_EQ(object["size_difference"].toInt(), 2);
    EXPECT_EQ(object["differing_bytes"].toInt(), 4);
    EXPECT_EQ(object["result"].toString(), "differ");
    EXPECT_EQ(object["exit"].toInt(), 1);
    const QJsonArray ranges = object["ranges"].toArray();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0].toObject()["start"].toInt(), 1);
    EXPECT_EQ(ranges[0].toObject()["end"].toInt(), 2);
    EXPECT_EQ(ranges[0].toObject()["count"].toInt(), 2);
    EXPECT_EQ(ranges[1].toObject()["start"].toInt(), 6);
    EXPECT_EQ(ranges[1].toObject()["count"].toInt(), 2);
}
