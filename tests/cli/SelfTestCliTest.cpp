// vellcrest-cli selftest against the emulated programmer: the report and its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SelfTestCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name in the folder name keep test processes that run side
        // by side, and the tests of one process, from sharing the ini and output files.
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-selftest-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing before creating drops any files left under the same name, so a stale out.txt
        // cannot stand in for this run's report.
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // Runs "vellcrest-cli --driver CH341SIM.DLL selftest ARGUMENTS" on an emulated programmer set up by
    // `Sim` (a ch341sim.ini text); returns the exit status and keeps stdout in Out.
    int Run(const std::string& Sim, const std::string& Arguments = {}) {
        // The ini is rewritten on every call, so each case starts from its own text; an empty text
        // leaves the emulator on its defaults, which the healthy-programmer cases rely on.
        std::ofstream(Folder / "sim.ini") << Sim;
        const auto out = Folder / "out.txt";
        // The ini reaches the CLI only through CH341SIM_CONFIG; stderr is thrown away so Out holds
        // just the report printed to stdout.
        const std::string command = "CH341SIM_CONFIG='" + (Folder / "sim.ini").string() +
                                    "' '" CLI_PATH "' --driver CH341SIM.DLL selftest " + Arguments + " >'" +
                                    out.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        Out = text.str();
        // A child that ended without a normal exit, for example by a signal, yields -1, which none
        // of the expected statuses 0, 1 or 3 matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path Folder;
    std::string Out;
};

TEST_F(SelfTestCliTest, AHealthyProgrammerAgreesOnEveryCheck) {
    struct TCase {
        std::string arguments;
        std::string line; // a line the report must hold
    };
    const TCase cases[] = {
        {"", "ok   JEDEC ID read three times: EF 40 17, EF 40 17, EF 40 17 (equal)"},
        {"", "ok   EEPROM probe of the empty I2C socket: no answer, as it should be"},
        {"", "ok   the first 65536 bytes read twice: equal"},
        {"", "     USB: emulated programmer, no USB device"},
        {"--chip W25Q64FV", "ok   W25Q64FV has JEDEC ID EF 40 17"},
        {"--chip 24C02", "ok   EEPROM probe: 24C02 answered"},
        {"--chip 24C02", "ok   the first 256 bytes read twice: equal"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments + " / " + c.line);
        EXPECT_EQ(Run("", c.arguments), 0) << Out;
        // Appending the newline makes the text match up to the end of a report line, so a longer
        // line that merely begins the same way does not pass.
        EXPECT_NE(Out.find(c.line + "\n"), std::string::npos) << Out;
        EXPECT_NE(Out.find("result: every check agrees"), std::string::npos);
        // Any --chip naming a 24C part makes an EEPROM run, whose report must hold neither the SPI
        // clock estimate nor any JEDEC ID line; every other case must hold both.
        const bool eeprom = c.arguments.find("24C") != std::string::npos;
        EXPECT_EQ(Out.find("SPI clock estimate from the timing: at least ") != std::string::npos, !eeprom);
        EXPECT_EQ(Out.find("JEDEC ID") != std::string::npos, !eeprom);
    }
}

// Each ini breaks one thing; the run must exit with 1, name the failed check on a line starting
// with FAIL, and must not claim that every check agrees.
TEST_F(SelfTestCliTest, WhatDisagreesIsNamedAndFailsTheRun) {
    struct TCase {
        std::string sim;
        std::string arguments;
        std::string line;
    };
    const TCase cases[] = {
        {"[spi]\njedec = C22017\n", "--chip W25Q64FV", "FAIL W25Q64FV has JEDEC ID EF 40 17"},
        {"[spi]\njedec = none\n", "", "FAIL no SPI flash answered the JEDEC ID command"},
        {"[eeprom]\nmodel = 0\n", "", "FAIL EEPROM probe of the empty I2C socket: something answered"},
        {"[eeprom]\nmodel = 3\n", "--chip 24C02", "FAIL the first 256 bytes read twice: a read failed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.sim, c.arguments), 1) << Out;
        EXPECT_NE(Out.find(c.line + "\n"), std::string::npos) << Out;
        EXPECT_EQ(Out.find("result: every check agrees"), std::string::npos);
    }
}

TEST_F(SelfTestCliTest, NoProgrammerExitsWithThree) {
    // Exit status 3 sets a missing programmer apart from a failed check, which gives 1.
    EXPECT_EQ(Run("[programmer]\npresent = 0\n"), 3);
    EXPECT_NE(Out.find("FAIL programmer not found"), std::string::npos) << Out;
}

} // namespace
