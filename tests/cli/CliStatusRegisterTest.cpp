// vellcrest-cli sr, unprotect and --unprotect against the emulated programmer's W25Q80BV with its
// second and third status registers. The emulated chip keeps its content in an image file; its status
// registers start as sim.ini says in every run.
#include "CliRun.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class CliStatusRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-cli-sr-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // A W25Q80BV (1 MiB, a winbond layout in the chip database) with the given status lines.
    void Chip(const std::string& Status) {
        std::ofstream(Folder / "sim.ini") << "[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\nsr2 = 1\n"
                                             "sr3 = 1\nimage = "
                                          << (Folder / "flash.bin").string() << "\n"
                                          << Status;
    }
    // A 25LC640 (8 KiB) in the SPI socket instead of the flash.
    void Eeprom(const std::string& Status) {
        std::ofstream(Folder / "sim.ini") << "[spi_eeprom]\nmodel = 25LC640\n" << Status;
    }
    TRun Run(const std::string& Arguments) {
        return RunCli(Folder, "CH341SIM_CONFIG='" + (Folder / "sim.ini").string() + "'",
                      "--driver CH341SIM.DLL --lang 1033 " + Arguments);
    }
    static bool Has(const TRun& Run, const std::string& Text) {
        return Run.Out.find(Text) != std::string::npos || Run.Err.find(Text) != std::string::npos;
    }

    std::filesystem::path Folder;
};

TEST_F(CliStatusRegisterTest, SrShowsTheRegistersTheirBitsAndTheRange) {
    Chip("status = 0x0C\nstatus2 = 0x40\n");
    const TRun run = Run("sr --chip W25Q80BV");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "layout winbond"));
    EXPECT_TRUE(Has(run, "SR1=0x0C SRP0=0 SEC=0 TB=0 BP2=0 BP1=1 BP0=1")) << run.Out;
    EXPECT_TRUE(Has(run, "SR2=0x40 SUS=0 CMP=1")) << run.Out;
    EXPECT_TRUE(Has(run, "SR3=0x00")) << run.Out;
    // CMP with the top 256 KiB named: the rest is guarded.
    EXPECT_TRUE(Has(run, "protected: 0x000000-0x0BFFFF (bottom 3/4)")) << run.Out;
}

TEST_F(CliStatusRegisterTest, SrWriteWritesBothRegistersAndReadsBack) {
    Chip("status = 0x0C\nstatus2 = 0x42\n");
    const TRun run = Run("sr --chip W25Q80BV --write SR1=0x00,SR2=0x02");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "SR1=0x00")) << run.Out;
    EXPECT_TRUE(Has(run, "SR2=0x02")) << run.Out;
    EXPECT_TRUE(Has(run, "protected: nothing")) << run.Out;

    struct TBad {
        const char* Write;
        const char* Says;
    } const bad[] = {{"SR4=0x00", "no writable register SR4"},
                     {"SR1=0x100", "SR1 takes a byte"},
                     {"SR1", "--write takes REGISTER=0xNN"}};
    for (const auto& b : bad) {
        const TRun refused = Run(std::string("sr --chip W25Q80BV --write ") + b.Write);
        EXPECT_EQ(refused.Status, 2) << b.Write;
        EXPECT_TRUE(Has(refused, b.Says)) << refused.Err;
    }
}

TEST_F(CliStatusRegisterTest, LockBitsNeedTheirOwnFlag) {
    Chip("");
    const TRun refused = Run("sr --chip W25Q80BV --write SR2=0x08");
    EXPECT_EQ(refused.Status, 2);
    EXPECT_TRUE(Has(refused, "SR2.LB1")) << refused.Err;
    EXPECT_TRUE(Has(refused, "--lock-permanently")) << refused.Err;

    const TRun locked = Run("sr --chip W25Q80BV --write SR2=0x08 --lock-permanently");
    ASSERT_EQ(locked.Status, 0) << locked.Out << locked.Err;
    EXPECT_TRUE(Has(locked, "SR2=0x08")) << locked.Out;
}

TEST_F(CliStatusRegisterTest, AWriteTheWpPinRefusesNamesBothValuesAndThePin) {
    Chip("status = 0x8C\nwp_pin = 0\n");
    const TRun run = Run("sr --chip W25Q80BV --write SR1=0x00");
    EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "SR1: written 0x00, read back 0x8C")) << run.Out;
    EXPECT_TRUE(Has(run, "the chip's WP pin is low")) << run.Out;
}

TEST_F(CliStatusRegisterTest, UnprotectClearsTheWholeScheme) {
    Chip("status = 0x0C\nstatus2 = 0x42\n");
    const TRun run = Run("unprotect --chip W25Q80BV");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "write protection BP=3, CMP=1 removed")) << run.Out;
    EXPECT_TRUE(Has(run, "SR2=0x02")) << run.Out;

    Chip("status = 0x9C\nwp_pin = 0\n");
    const TRun pin = Run("unprotect --chip W25Q80BV");
    EXPECT_EQ(pin.Status, 1);
    EXPECT_TRUE(Has(pin, "the chip's WP pin is low")) << pin.Out;
}

TEST_F(CliStatusRegisterTest, WriteAndEraseStopOnProtectionUnlessUnprotect) {
    const std::string image(1048576, '\x5A');
    std::ofstream(Folder / "image.bin", std::ios::binary) << image;
    std::ofstream(Folder / "flash.bin", std::ios::binary) << std::string(1048576, '\x00');
    Chip("status2 = 0x40\n"); // CMP with BP=0: everything guarded, and the row's 0x00 keeps it so
    for (const char* command : {"erase", "write '"}) {
        const std::string arguments =
            std::string(command) + (command[0] == 'w' ? (Folder / "image.bin").string() + "'" : "");
        const TRun refused = Run(arguments + " --chip W25Q80BV");
        EXPECT_EQ(refused.Status, 1) << command;
        EXPECT_TRUE(Has(refused, "stays write-protected (BP=0, CMP=1)")) << refused.Out << refused.Err;
        EXPECT_TRUE(ReadFile(Folder / "flash.bin") == std::string(1048576, '\x00')) << command;
    }
    const TRun erased = Run("erase --chip W25Q80BV --unprotect");
    ASSERT_EQ(erased.Status, 0) << erased.Out << erased.Err;
    EXPECT_TRUE(Has(erased, "write protection BP=0, CMP=1 removed")) << erased.Out;
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == std::string(1048576, '\xFF'));
}

// A 25-series EEPROM has one status register: BP0/BP1 guard quarters from the top, WPEN hands the
// register to the WP pin. Reading never changes it; only a write or unprotect does, and says so.
TEST_F(CliStatusRegisterTest, A25EepromShowsWritesAndClearsBpAndWpen) {
    Eeprom("status = 0x8C\n");
    TRun run = Run("sr --chip 25LC640 --family 25e");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "layout spi-eeprom")) << run.Out;
    EXPECT_TRUE(Has(run, "SR=0x8C WPEN=1 bit6=0 bit5=0 bit4=0 BP1=1 BP0=1 WEL=0 WIP=0")) << run.Out;
    EXPECT_TRUE(Has(run, "protected: 0x000000-0x001FFF (the whole chip)")) << run.Out;

    run = Run("sr --chip 25LC640 --family 25e --write SR=0x84");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "protected: 0x001800-0x001FFF (top 1/4)")) << run.Out;

    run = Run("unprotect --chip 25LC640 --family 25e");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run, "write protection BP=3 removed (it guarded 0x000000-0x001FFF")) << run.Out;
    EXPECT_TRUE(Has(run, "SR=0x00")) << run.Out;
    EXPECT_TRUE(Has(run, "protected: nothing")) << run.Out;

    // WPEN with the WP pin low: the register takes nothing, and the message names the pin.
    Eeprom("status = 0x8C\nwp = 1\n");
    for (const char* command : {"unprotect", "sr --write SR=0x00"}) {
        run = Run(std::string(command) + " --chip 25LC640 --family 25e");
        EXPECT_EQ(run.Status, 1) << command << run.Out << run.Err;
        EXPECT_TRUE(Has(run, "check the WP pin")) << command << run.Out;
        EXPECT_TRUE(Has(run, "SR=0x8C")) << command << run.Out;
    }
    // The 24 and 93 families have no such register.
    run = Run("sr --chip 24C02 --family 24");
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Has(run, "works on SPI flash and 25-series EEPROM")) << run.Err;
}

} // namespace
