#include "ConfigKeys.h"
#include "OperationOptionsIni.h"
#include "TIniFile.h"
#include "UndoBudgetIni.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-ini-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        Path = (Folder / "Config.ini").string();
    }
    void TearDown() override {
        chmod(Folder.c_str(), 0755);
        std::filesystem::remove_all(Folder);
    }
    void Write(const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
    std::string Text() const {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path Folder;
    std::string Path;
};

TEST_F(IniFileTest, ReadsWithWindowsRules) {
    Write("\xEF\xBB\xBF; settings\r\n[config]\r\n  language = 1033 \r\nDriverDLL=\"CH341SIM.DLL\"\r\n"
          "ChipType=abc\r\nEmpty=\r\n[OperOption]\r\nUseAAI=2\r\nIsClean=0\r\nIsVerify=-1\r\n");
    const TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("Config", "Language", 2052), 1033);
    EXPECT_EQ(ini.ReadString("CONFIG", "driverdll", "USBIOX.DLL"), "CH341SIM.DLL");
    EXPECT_EQ(ini.ReadInteger("Config", "ChipType", 7), 7) << "text that is not a number";
    EXPECT_EQ(ini.ReadInteger("Config", "Missing", 5), 5);
    EXPECT_EQ(ini.ReadString("Config", "Empty", "x"), "");
    EXPECT_EQ(ini.ReadString("Nowhere", "Language", "d"), "d");

    const TOperationOptions options = ReadOperationOptions(ini);
    EXPECT_TRUE(options.UseAAI); // any non-zero integer is true
    EXPECT_FALSE(options.IsClean);
    EXPECT_TRUE(options.IsVerify);
    EXPECT_TRUE(options.IsWriteCompleteVerify); // missing keys keep their defaults
    EXPECT_FALSE(options.UseFastRead);
}

TEST_F(IniFileTest, AMissingFileReadsAsDefaultsAndIsCreatedByTheFirstWrite) {
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("Config", "Language", 2052), 2052);
    EXPECT_FALSE(std::filesystem::exists(Path));
    ini.WriteInteger("Config", "Language", 2052);
    ini.WriteInteger("Config", "ChipType", 1);
    EXPECT_EQ(Text(), "[Config]\nLanguage=2052\nChipType=1\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
    Write("; keep me\n[Config]\nLanguage=2052\n\n[Other]\nx=1\n");
    TIniFile ini(Path);
    ini.WriteInteger("config", "LANGUAGE", 1033); // replaced in place, under the old spelling's line
    ini.WriteString("Config", "ChipType", "1");   // added to its section, not at the end of the file
    ini.WriteBool("OperOption", "UseAAI", true);  // a new section at the end
    EXPECT_EQ(Text(),
              "; keep me\n[Config]\nLANGUAGE=1033\nChipType=1\n\n[Other]\nx=1\n\n[OperOption]\nUseAAI=1\n");
}

TEST_F(IniFileTest, OptionsAreWrittenAllTogetherInTheirOrder) {
    TIniFile ini(Path);
    TOperationOptions options;
    options.UseFastRead = true;
    options.IsVerify = false;
    WriteOperationOptions(ini, options);
    EXPECT_EQ(Text(),
              "[OperOption]\nIsWriteCompleteVerify=1\nUseFastRead=1\nUseAAI=0\nIsClean=1\nIsChkBlank=1\n"
              "IsProgramming=1\nIsVerify=0\nSmartWrite=0\nReprotect=0\n");
    const TOperationOptions back = ReadOperationOptions(ini);
    EXPECT_TRUE(back.UseFastRead);
    EXPECT_FALSE(back.IsVerify);
}

TEST_F(IniFileTest, AWriteThatCannotHappenSaysWhichFile) {
    const std::string nowhere = (Folder / "missing" / "Config.ini").string();
    TIniFile ini(nowhere);
    try {
        ini.WriteInteger("Config", "Language", 1033);
        FAIL() << "the write went through";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + nowhere);
    }
}

TEST_F(IniFileTest, AReadOnlyFileIsNotWritten) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write read-only files";
    Write("[Config]\nLanguage=2052\n");
    chmod(Path.c_str(), 0444);
    TIniFile ini(Path);
    try {
        ini.WriteInteger("Config", "Language", 1033);
        FAIL() << "the write went through";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + Path);
    }
    EXPECT_EQ(Text(), "[Config]\nLanguage=2052\n");
}

TEST_F(IniFileTest, AFolderThatRefusesNewFilesStillTakesWritesToAWritableFile) {
    Write("[Config]\nLanguage=2052\n");
    chmod(Folder.c_str(), 0555);
    TIniFile ini(Path);
    ini.WriteInteger("Config", "Language", 1033);
    EXPECT_EQ(ini.ReadInteger("Config", "Language", 0), 1033);
}

TEST_F(IniFileTest, AnOversizedFileIsNotRead) {
    Write("[Config]\nLanguage=1033\n" + std::string(TIniFile::MaxFileSize, ';'));
    EXPECT_EQ(TIniFile(Path).ReadInteger("Config", "Language", 2052), 2052);
}

} // namespace

TEST_F(IniFileTest, UndoBudgetIsWholeMiBWithinItsRange) {
    const std::pair<const char*, int64_t> cases[] = {
        {"", 64},
        {"UndoBudgetMiB=1\n", 1},
        {"UndoBudgetMiB=2048\n", 2048},
        {"UndoBudgetMiB=0\n", 64},
        {"UndoBudgetMiB=-3\n", 64},
        {"UndoBudgetMiB=2049\n", 64},
        {"UndoBudgetMiB=many\n", 64},
    };
    for (const auto& [line, mib] : cases) {
        Write(std::string("[Config]\n") + line);
        EXPECT_EQ(UndoBudgetBytes(TIniFile(Path)), mib << 20) << line;
    }
}
