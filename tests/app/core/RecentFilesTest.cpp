// The recent files list and its section of Config.ini.
#include "TIniFile.h"
#include "TRecentFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder =
            fs::temp_directory_path() / ("vellcrest-recent-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Path = (Folder / "Config.ini").string();
    }
    void TearDown() override { fs::remove_all(Folder); }
    void Write(const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
    [[nodiscard]] std::string Text() const {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path Folder;
    std::string Path;
};

using TList = std::vector<std::string>;

TEST_F(RecentFilesTest, NewestFirstEachOnceAtMostEight) {
    TRecentFiles recent;
    for (int i = 1; i <= 10; ++i)
        recent.Add("/d/f" + std::to_string(i) + ".bin");
    EXPECT_EQ(recent.Files(), (TList{"/d/f10.bin", "/d/f9.bin", "/d/f8.bin", "/d/f7.bin", "/d/f6.bin",
                                     "/d/f5.bin", "/d/f4.bin", "/d/f3.bin"}));
    recent.Add("/d/f5.bin"); // moves up, nothing falls off
    EXPECT_EQ(recent.Files(), (TList{"/d/f5.bin", "/d/f10.bin", "/d/f9.bin", "/d/f8.bin", "/d/f7.bin",
                                     "/d/f6.bin", "/d/f4.bin", "/d/f3.bin"}));
    recent.Remove("/d/f9.bin");
    recent.Remove("/d/never.bin");
    EXPECT_EQ(recent.Files().size(), 7u);
    EXPECT_EQ(recent.Files()[2], "/d/f8.bin");
    // Names the file could not give back as they are are not taken.
    for (const char* bad : {"", "relative.bin", "/d/new\nline", "/d/trailing ", "/d/del\x7F"})
        recent.Add(bad);
    recent.Add("/" + std::string(TRecentFiles::MaxPathLength, 'x'));
    EXPECT_EQ(recent.Files().size(), 7u);
    EXPECT_EQ(recent.Files().front(), "/d/f5.bin");
}

TEST_F(RecentFilesTest, RoundTripsThroughConfigIniKeepingTheOtherSections) {
    Write("[Config]\nLanguage=1033\n");
    TIniFile ini(Path);
    TRecentFiles recent;
    recent.Add("/home/u/dump one.bin");
    recent.Add("/home/u/路由器.hex");
    recent.Write(ini);
    EXPECT_EQ(ini.ReadInteger("Config", "Language", 0), 1033);
    EXPECT_EQ(ini.ReadString("RecentFiles", "File1", ""), "/home/u/路由器.hex");
    EXPECT_EQ(ini.ReadString("RecentFiles", "File2", ""), "/home/u/dump one.bin");

    TRecentFiles again;
    again.Read(ini);
    EXPECT_EQ(again.Files(), recent.Files());

    // A shorter list empties the keys it no longer uses.
    again.Remove("/home/u/路由器.hex");
    again.Write(ini);
    TRecentFiles third;
    third.Read(ini);
    EXPECT_EQ(third.Files(), TList{"/home/u/dump one.bin"});
    EXPECT_EQ(ini.ReadString("RecentFiles", "File2", "x"), "");
}

TEST_F(RecentFilesTest, DamagedEntriesAreIgnored) {
    Write("[recentfiles]\n"
          "File1=relative/path.bin\n"
          "File2=/ok/a.bin\n"
          "File3=\n"
          "File4=/ok/a.bin\n" // given twice
          "File5=/ok/b.bin\n"
          "File9=/beyond/eight.bin\n"
          "Other=/not/a/file/key.bin\n"
          "File6\n" // no value at all
          "File7=" +
          std::string(5000, 'x') + "\nFile8=/ok/c.bin\n");
    const TIniFile ini(Path);
    TRecentFiles recent;
    recent.Add("/left/over.bin");
    recent.Read(ini);
    EXPECT_EQ(recent.Files(), (TList{"/ok/a.bin", "/ok/b.bin", "/ok/c.bin"}));

    // No section, or no file at all, is an empty list.
    fs::remove(Path);
    recent.Read(ini);
    EXPECT_TRUE(recent.Files().empty());
    // Binary rubbish in place of Config.ini.
    std::string rubbish(3000, '\0');
    for (size_t i = 0; i < rubbish.size(); ++i)
        rubbish[i] = static_cast<char>(i * 7);
    Write(rubbish);
    recent.Read(ini);
    for (const auto& file : recent.Files())
        EXPECT_TRUE(TRecentFiles::Acceptable(file)) << file;
}

} // namespace
