// vellcrest-cli as a user runs it, against the emulated programmer and the shipped chip database.
#include "CliJson.h"
#include "CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a folder under the temp directory named after the process id and the test;
// sim.ini there configures the emulator, and flash.bin holds the emulated chip's content, so a
// test checks what a command did to the chip by reading that file.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-cli-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        // Only the image is set by default, so the chip otherwise takes the emulator's defaults;
        // the detect tests show it answers the JEDEC ID EF 40 17.
        SimConfig("[spi]\nimage = " + (Folder / "flash.bin").string() + "\n");
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // The file is truncated, so every call replaces all settings: a config that should keep the
    // image must repeat the image line.
    void SimConfig(const std::string& Text) { std::ofstream(Folder / "sim.ini") << Text; }
    // A W25Q80BV (1 MB) whose contents are flash.bin.
    void OneMegabyteFlash() {
        // These IDs must match the chip the tests name with --chip, because commands that change a
        // chip refuse one whose IDs differ unless --force is given.
        SimConfig("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\nimage = " +
                  (Folder / "flash.bin").string() + "\n");
    }

    // Runs vellcrest-cli with the emulated programmer configured by sim.ini.
    TRun Run(const std::string& Arguments) {
        // No driver is added here: programmer commands pass --driver themselves, and database and
        // file commands run without one.
        return RunCli(Folder, "CH341SIM_CONFIG='" + (Folder / "sim.ini").string() + "'", Arguments);
    }

    // Binary mode keeps the bytes as given; the returned path goes straight into command lines,
    // inside single quotes.
    std::string Write(const std::string& Name, const std::string& Bytes) {
        std::ofstream(Folder / Name, std::ios::binary) << Bytes;
        return (Folder / Name).string();
    }

    // A fixed seed of 7 makes each call with the same size return the same bytes, so a failure
    // repeats from run to run; each byte is the low 8 bits of one generator output.
    static std::string RandomBytes(size_t Size) {
        std::mt19937 random(7);
        std::string bytes(Size, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        return bytes;
    }

    std::filesystem::path Folder;
};

TEST_F(CliTest, AnImageWrittenWithAutoIsTheChipAndReadsBack) {
    // 8388608 bytes is 8 MiB, the size of the chip named below, so the image fills it exactly.
    const std::string image = RandomBytes(8388608);
    const std::string in = Write("image.bin", image);
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q64FV ";

    auto run = Run("auto '" + in + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image) << "the emulated chip differs from the image";
    // The progress line with the speed goes to stderr, in the default Chinese texts.
    EXPECT_NE(run.Err.find("自动 - 速度: "), std::string::npos) << run.Err;

    run = Run("read '" + (Folder / "back.bin").string() + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(ReadFile(Folder / "back.bin") == image);

    run = Run("verify '" + in + "'" + sim);
    EXPECT_EQ(run.Status, 0) << run.Out;
    // A verify that matches prints its one line on stdout and exits 0.
    EXPECT_EQ(run.Out, "芯片与缓冲区内容一致!\n");

    // One byte of the chip changes: verify fails.
    std::fstream flash(Folder / "flash.bin", std::ios::in | std::ios::out | std::ios::binary);
    // Bit 4 of the byte at offset 4000000 is flipped (xor 0x10), so the chip differs from the
    // image in exactly one byte and verify must exit 1.
    flash.seekp(4000000);
    flash.put(static_cast<char>(image[4000000] ^ 0x10));
    flash.close();
    run = Run("verify '" + in + "'" + sim);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "芯片内容与缓冲区内容不一致.\n");
}

// A chip above 16 MiB through every chip command: the image lands whole, the upper half included.
TEST_F(CliTest, EveryChipCommandWorksWithA32MiBChip) {
    // The chip is 32 MiB in both passes; en4b makes the emulator switch into 4-byte addressing on
    // command, while opcodes makes it take separate 4-byte read and program commands.
    for (const char* addr4 : {"en4b", "opcodes"}) {
        // Each chip answers its own ID, as the chip commands check before they change it.
        const bool en4b = std::string(addr4) == "en4b";
        // The JEDEC and REMS IDs change with the pass, so that each matches the chip named by
        // --chip below.
        SimConfig("[spi]\nsize = 33554432\njedec = " +
                  std::string(en4b ? "EF4019\nrems = EF18" : "010219\nrems = 0118") +
                  "\naddr4 = " + std::string(addr4) + "\nimage = " + (Folder / "flash.bin").string() + "\n");
        // W25Q256JV switches with EN4B; S25FL256S has the 4-byte commands.
        const std::string sim = std::string(" --driver CH341SIM.DLL --chip ") +
                                (std::string(addr4) == "en4b" ? "W25Q256JV " : "S25FL256S ");
        // 33554432 bytes is 32 MiB, so half the image lies above the 16 MiB that 3-byte addresses
        // reach.
        const std::string image = RandomBytes(33554432);
        const std::string in = Write("image.bin", image);

        auto run = Run("write '" + in + "'" + sim);
        ASSERT_EQ(run.Status, 0) << addr4 << run.Out << run.Err;
        EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image) << addr4;
        run = Run("read '" + (Folder / "back.bin").string() + "' --fast-read" + sim);
        ASSERT_EQ(run.Status, 0) << addr4 << run.Out << run.Err;
        EXPECT_TRUE(ReadFile(Folder / "back.bin") == image) << addr4;
        EXPECT_EQ(Run("verify '" + in + "'" + sim).Status, 0) << addr4;
        // Blank check exits 1 on the written chip and 0 once it is erased.
        EXPECT_EQ(Run("blank" + sim).Status, 1) << addr4;
        EXPECT_EQ(Run("erase" + sim).Status, 0) << addr4;
        EXPECT_EQ(Run("blank" + sim).Status, 0) << addr4;
        // --steps lists the auto steps to run, here all four in order.
        run = Run("auto '" + in + "' --steps erase,blank,program,verify" + sim);
        EXPECT_EQ(run.Status, 0) << addr4 << run.Out << run.Err;
        EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image) << addr4;
        // Removing the image keeps the second pass from starting with the first pass's content.
        std::filesystem::remove(Folder / "flash.bin");
    }
}

TEST_F(CliTest, IntelHexFilesAndShortFiles) {
    // A short binary file leaves the rest of the chip blank; convert gives the same data as Intel HEX.
    const std::string in = Write("short.bin", "\x01\x02\x03");
    // --size 256 sets the buffer size, so the three file bytes are followed by 253 bytes of 0xFF
    // in the output.
    auto run = Run("convert '" + in + "' '" + (Folder / "short.hex").string() + "' --size 256");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The first record holds 16 data bytes (length 10 hex) at address 0000 with record type 00.
    std::string firstLine = ":10000000010203";
    for (int i = 0; i < 13; ++i)
        firstLine += "FF";
    firstLine += "F7\r\n"; // 0x10 + 1 + 2 + 3 + 13 * 0xFF = 0xD09: checksum 0xF7
    // 45 characters make one whole record: the colon, 8 characters of length, address and type, 32
    // of data, 2 of checksum and CR LF.
    EXPECT_EQ(ReadFile(Folder / "short.hex").substr(0, 45), firstLine);

    run = Run("write '" + (Folder / "short.hex").string() + "' --driver CH341SIM.DLL --chip W25Q64FV");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::string flash = ReadFile(Folder / "flash.bin");
    // The Intel HEX file carries the 0xFF fill, so the chip gets 0xFF right after the three bytes.
    EXPECT_EQ(flash.substr(0, 4), std::string("\x01\x02\x03\xFF"));

    // A file longer than the chip is cut, with the warning.
    run = Run("convert '" + Write("long.bin", std::string(300, 'A')) + "' '" + (Folder / "cut.bin").string() +
              "' --size 256");
    // A file that is too long is still converted with exit 0, the warning goes to stderr, and the
    // output is cut to the 256 bytes of the buffer.
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Err.find("文件长度超出范围, 超出部份将被忽略!"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(Folder / "cut.bin").size(), 256u);

    // A broken Intel HEX file is a file error, and the chip is not touched.
    run = Run("write '" + Write("bad.hex", ":10000000ZZ\n") + "' --driver CH341SIM.DLL --chip W25Q64FV");
    // A parse error gives exit 2, the file-error status, and flash.bin is compared with its
    // content after the write above to show nothing was written.
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == flash);
}

TEST_F(CliTest, SRecordsConvertAndChecksumsOfTheBufferAFileMakes) {
    // "123456789" as S-records: the buffer holds exactly these bytes.
    const std::string srec =
        Write("nine.s19", "S00600006E6E6FAE\r\nS10C000031323334353637383916\r\nS5030001FB\r\nS9030000FC\r\n");
    // The checksums of the nine ASCII digits: CBF43926 is the usual CRC-32 check value of
    // "123456789", and sum16 01DD is the byte sum 0x31 + ... + 0x39 = 9 × 0x35 = 477.
    const std::string nine = "crc32 CBF43926\n"
                             "sha256 15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225\n"
                             "sum16 01DD\n";
    // checksum prints crc32, sha256 and sum16 of the buffer the file makes, one per line.
    auto run = Run("checksum '" + srec + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, nine);
    run = Run("checksum '" + Write("nine.bin", "123456789") + "'");
    // A binary file with the same nine bytes gives the same three lines, so the S-record and
    // binary readers fill the buffer alike.
    EXPECT_EQ(run.Out, nine);
    // With a size the rest is 0xFF, as convert makes it.
    const std::string bin = (Folder / "nine16.bin").string();
    run = Run("convert '" + srec + "' '" + bin + "' --size 16");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The 9 data bytes plus 7 bytes of 0xFF make the 16 bytes that --size asks for.
    EXPECT_EQ(ReadFile(Folder / "nine16.bin"), "123456789" + std::string(7, '\xFF'));
    EXPECT_EQ(Run("checksum '" + srec + "' --size 16").Out, Run("checksum '" + bin + "'").Out);

    // Back to S-records and in again.
    const std::string again = (Folder / "again.S28").string();
    // Given only the output name, convert writes S-records here: the output starts with an S0
    // header record.
    ASSERT_EQ(Run("convert '" + bin + "' '" + again + "' --size 16").Status, 0);
    EXPECT_EQ(ReadFile(Folder / "again.S28").substr(0, 2), "S0");
    EXPECT_EQ(Run("checksum '" + again + "'").Out, Run("checksum '" + bin + "'").Out);

    // A bad checksum is a file error, naming the line.
    run = Run("checksum '" + Write("bad.s19", "S10C000031323334353637383917\r\n") + "'");
    // The correct checksum of that S1 line is 16: count 0x0C + address 0 + 477 for the digits =
    // 489 = 0x1E9, and the low byte 0xE9 complemented is 0x16; the line says 17, so it is rejected
    // with exit 2 and its line is named.
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(", 第 1 行: 校验和错误, 应为 16, 实为 17"), std::string::npos) << run.Err;

    // A read prints the checksums of what it read.
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q64FV ";
    // read prints the checksums of what it read, exactly as checksum prints them for the saved
    // file.
    run = Run("read '" + (Folder / "chip.bin").string() + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Run("checksum '" + (Folder / "chip.bin").string() + "'").Out);

    // --json: the same values as members, for checksum and for read's outcome.
    auto objects = JsonLines(Run("checksum --json '" + srec + "'").Out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["crc32"].toString(), "CBF43926");
    EXPECT_EQ(objects[0]["sum16"].toString(), "01DD");
    // size is the buffer length the file makes: 9 bytes, with no padding when --size is not given.
    EXPECT_EQ(objects[0]["size"].toInt(), 9);
    objects = JsonLines(Run("read '" + (Folder / "chip2.bin").string() + "' --json" + sim).Out);
    ASSERT_EQ(objects.size(), 1u);
    const auto read = JsonLines(Run("checksum --json '" + (Folder / "chip2.bin").string() + "'").Out);
    ASSERT_EQ(read.size(), 1u);
    // read's JSON outcome nests the checksums in a checksums object, with the same values that
    // checksum --json gives.
    EXPECT_EQ(objects[0]["checksums"].toObject()["sha256"].toString(), read[0]["sha256"].toString());
    // 64 hex characters are the 32 bytes of a SHA-256 digest.
    EXPECT_EQ(read[0]["sha256"].toString().size(), 64);
}

TEST_F(CliTest, DetectListsEveryFittingChip) {
    // The emulated chip answers EF 40 17, which several chips of two makers share: all are offered.
    auto run = Run("--driver CH341SIM.DLL detect");
    // Status 4 means several database chips share the ID the chip answered, so detect cannot pick
    // one.
    EXPECT_EQ(run.Status, 4) << run.Err;
    for (const char* line : {"Winbond W25Q64FV\n", "Winbond W25Q64JV\n", "Spansion S25FL064K\n"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << run.Out;
    // Only the matching chips are printed, one per line, with no header line.
    EXPECT_EQ(run.Out.find("Manufacture:"), std::string::npos) << run.Out;
    const std::string all = run.Out;

    run = Run("--driver CH341SIM.DLL detect --chip W25Q64FV");
    EXPECT_EQ(run.Status, 0) << run.Err;
    // --chip narrows the matches to the named chip, and detect then exits 0.
    EXPECT_EQ(run.Out, "Winbond W25Q64FV\n");

    run = Run("--driver CH341SIM.DLL detect -v");
    EXPECT_EQ(run.Status, 4);
    // -v leaves stdout as it was and adds the raw ID answers on stderr, each prefixed with the
    // program name.
    EXPECT_EQ(run.Out, all);
    EXPECT_NE(
        run.Err.find("vellcrest-cli: JEDEC: EF 40 17\nvellcrest-cli: REMS: EF 16\nvellcrest-cli: RES: 16 "
                     "16\nvellcrest-cli: SFDP: no\n"),
        std::string::npos)
        << run.Err;
}

TEST_F(CliTest, DetectTellsAnUnknownChipFromAnEmptySocket) {
    // These IDs belong to no database chip: detect prints the raw answers and the not-in-database
    // line, with exit 1.
    SimConfig("[spi]\njedec = 123456\nrems = 1278\n");
    auto run = Run("--driver CH341SIM.DLL detect");
    EXPECT_EQ(run.Status, 1);
    // The RES line repeats the REMS device byte twice, just as EF 16 gives 16 16 in the verbose
    // probe of the test above.
    EXPECT_EQ(run.Out, "JEDEC: 12 34 56\nREMS: 12 78\nRES: 78 78\nSFDP: no\n该芯片不在数据库中.\n");

    SimConfig("[spi]\njedec = none\n");
    run = Run("--driver CH341SIM.DLL detect");
    // An empty socket also exits 1; only the message tells it apart from an unknown chip.
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "芯片没有应答: 请检查芯片方向以及是否插好.\n");
}

TEST_F(CliTest, ExitStatusesTellWhatWentWrong) {
    SimConfig("[programmer]\npresent = 0\n");
    auto run = Run("--driver CH341SIM.DLL erase --chip W25Q64FV");
    // Exit 3 means no programmer is attached, and its message goes to stdout.
    EXPECT_EQ(run.Status, 3);
    EXPECT_EQ(run.Out, "未发现有编程器连接到电脑!\n");

    // With the stuck_busy fault set, the write times out and exits 1 with the timeout message.
    SimConfig("[faults]\nstuck_busy = 1\n");
    run = Run("--driver CH341SIM.DLL write '" + Write("x.bin", "x") + "' --chip W25Q64FV");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "写操作超时失败!\n");

    // Usage errors exit 2: a chip command without --chip, an unknown command, and read without a
    // file; an unknown chip name exits 1, as detect does when nothing fits.
    EXPECT_EQ(Run("--driver CH341SIM.DLL erase").Status, 2) << "no chip named";
    EXPECT_EQ(Run("frobnicate").Status, 2);
    EXPECT_EQ(Run("--driver CH341SIM.DLL erase --chip NOSUCHCHIP").Status, 1) << "nothing found, as detect";
    EXPECT_EQ(Run("read --chip W25Q64FV --driver CH341SIM.DLL").Status, 2) << "read needs a file";
}

TEST_F(CliTest, ChipDatabaseCommands) {
    auto run = Run("list --family 25 --manufacturer winbond");
    EXPECT_EQ(run.Status, 0);
    // list prints family, maker, chip, size text and size in bytes, separated by tabs; --family 25
    // keeps the 24-series EEPROMs out.
    EXPECT_NE(run.Out.find("25 SPI FLASH\tWinbond\tW25Q64FV\t64 Mbit (8 MB)\t8388608\n"), std::string::npos);
    EXPECT_EQ(run.Out.find("24 EEPROM"), std::string::npos);

    // The asterisk stands for the characters between the two parts of the name.
    run = Run("search en25*80");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("\tEON\tEN25F80\t"), std::string::npos) << run.Out;
    // A search with no match exits 1.
    EXPECT_EQ(Run("search zzzz9999").Status, 1);

    // info prints the chip's database row as Key=value lines.
    run = Run("info W25Q64FV");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("ChipName=W25Q64FV\n"), std::string::npos);
    EXPECT_NE(run.Out.find("RDID=0x9F\n"), std::string::npos);
    EXPECT_NE(run.Out.find("DeviceID=0x16\n"), std::string::npos);
    // AddressMode 0 goes with this 8 MiB chip; below, 1 goes with a chip that has EN4B/EX4B
    // opcodes, and 2 goes with one that has its own 4-byte commands.
    EXPECT_NE(run.Out.find("AddressMode=0\n"), std::string::npos);

    // Chips above 16 MiB are listed with how they are addressed.
    run = Run("info W25Q256JV");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("Size=33554432\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("EN4B=0xB7\nEX4B=0xE9\nAddressMode=1\n"), std::string::npos) << run.Out;
    run = Run("info S25FL512S");
    EXPECT_NE(run.Out.find("READ4=0x13\nFASTREAD4=0x0C\nPP4=0x12\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("AddressMode=2\n"), std::string::npos) << run.Out;

    // A database file that does not exist is exit 2, with a message on stderr.
    run = Run("--db '" + (Folder / "missing.Dat").string() + "' list");
    EXPECT_EQ(run.Status, 2);
    EXPECT_FALSE(run.Err.empty());
}

TEST_F(CliTest, TheEepromFamiliesAreListedAndNamed) {
    // 25e selects the 25-series EEPROMs, which are listed under their own family name.
    auto run = Run("list --family 25e --manufacturer microchip");
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("25 EEPROM\tMicrochip\t25LC640\t64 Kbit (8 KB)\t8192\n"), std::string::npos);
    EXPECT_EQ(run.Out.find("24 EEPROM"), std::string::npos);
    run = Run("list --family 93");
    EXPECT_EQ(run.Status, 0);
    // 86 newlines mean 86 chips in the 93 family, one line each.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 86);
    EXPECT_NE(run.Out.find("93 EEPROM\tST\tM93C66\t4 Kbit (512 B)\t512\n"), std::string::npos);
    EXPECT_EQ(Run("list --family 24").Out.find("25LC640"), std::string::npos);

    run = Run("info M93C66 --family 93");
    // A 93-series row carries its own fields: ChipType, Organization and the address widths for
    // 8-bit and 16-bit words.
    EXPECT_NE(run.Out.find("ChipType=200\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Organization=3\nAddressBits8=9\nAddressBits16=8\n"), std::string::npos)
        << run.Out;
    const auto json = JsonLines(Run("--json info 25LC640").Out);
    ASSERT_EQ(json.size(), 1u);
    // In JSON the EEPROM family is the string 25e, while family 24 appears as a number in the JSON
    // list test below.
    EXPECT_EQ(json[0]["family"].toString().toStdString(), "25e");
    EXPECT_EQ(json[0]["AddressBytes"].toInt(), 2);

    run = Run("list --family 95");
    EXPECT_EQ(run.Status, 2);
    // Only 24, 25, 25e and 93 are families; anything else is a usage error.
    EXPECT_NE(run.Err.find("--family takes 24, 25, 25e or 93"), std::string::npos) << run.Err;
    // A 93-series chip is read through the Microwire entry points.
    SimConfig("[microwire]\nmodel = M93C66\n");
    run = Run("--driver CH341SIM.DLL --lang 1033 read '" + (Folder / "x.bin").string() + "' --chip M93C66");
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(ReadFile(Folder / "x.bin"), std::string(512, '\xFF'));
}

TEST_F(CliTest, A25EepromIsWrittenAndItsStatusRegisterShown) {
    // The emulated 25-series EEPROM starts with status register 0x0C and keeps its content in
    // eeprom.bin.
    SimConfig("[spi_eeprom]\nmodel = 25LC040\nstatus = 0x0C\nimage = " + (Folder / "eeprom.bin").string() +
              "\n");
    const std::string image = RandomBytes(512);
    auto run =
        Run("--driver CH341SIM.DLL -v write '" + Write("x.bin", image) + "' --chip 25LC040 --family 25e");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // 0x0C has bits 2 and 3 set, and -v names them BP0 and BP1; the write still ends with exit 0
    // and the image lands whole.
    EXPECT_NE(run.Err.find("status register 0x0C (BP0 BP1)"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(Folder / "eeprom.bin"), image);
    // Without --family the chip is still found from its name alone, and it reads back the image.
    run = Run("--driver CH341SIM.DLL read '" + (Folder / "back.bin").string() + "' --chip 25LC040");
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(ReadFile(Folder / "back.bin"), image);
}

TEST_F(CliTest, SearchTakesQuotesLiterallyAndIgnoresCase) {
    // The lower-case query finds a chip whose name starts with it in a different case, so search
    // ignores case and matches part of a name.
    auto run = Run("search pm25ld01");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("\tPMC\tPm25LD010\t"), std::string::npos) << run.Out;
    // Each query holds quote or LIKE-pattern characters that must be matched as literal text, so
    // none of them finds a chip: exit 1, with nothing on either stream.
    for (const char* typed : {"\"'\"", "\"X' OR CHIPNAME LIKE '%\"", "\"%' OR 'A'='A\""}) {
        run = Run(std::string("search ") + typed);
        EXPECT_EQ(run.Status, 1) << typed;
        EXPECT_EQ(run.Out, "") << typed << " widened the search";
        EXPECT_EQ(run.Err, "") << typed;
    }
}

TEST_F(CliTest, HelpVersionAndUnknownChipsAreAnsweredPlainly) {
    auto run = Run("--help");
    EXPECT_EQ(run.Status, 0);
    // rfind at position 0 checks that stdout begins with the usage line.
    EXPECT_EQ(run.Out.rfind("usage: vellcrest-cli", 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
    run = Run("--version");
    EXPECT_EQ(run.Status, 0);
    // --version prints the program name and version on one line.
    EXPECT_EQ(run.Out, "vellcrest-cli 1.13\n");

    // A usage error still shows the usage, on stderr.
    run = Run("frobnicate");
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    // On a usage error the usage goes to stderr and stdout stays empty.
    EXPECT_NE(run.Err.find("usage: vellcrest-cli"), std::string::npos);

    for (const char* command : {"info NOSUCHCHIP", "--driver CH341SIM.DLL read x.bin --chip NOSUCHCHIP"}) {
        run = Run(command);
        EXPECT_EQ(run.Status, 1) << command;
        EXPECT_EQ(run.Out, "") << command;
        // An unknown chip gives exit 1 with exactly one message line on stderr, both for info and
        // for a chip command, and nothing on stdout.
        EXPECT_EQ(run.Err, "vellcrest-cli: no chip NOSUCHCHIP in the chip database\n") << command;
    }
}

TEST_F(CliTest, AutoTellsItsOutcomeAndTheSummaryFollowsTheLanguage) {
    OneMegabyteFlash();
    const std::string in = Write("image.bin", RandomBytes(1048576));
    // Without --steps, auto runs erase, blank check, program and verify, as the summary line lists
    // them.
    auto run = Run("auto '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "自动操作完成: 擦除, 查空, 编程, 校验.\n");

    // --lang 1033 switches the texts to English, and --steps program,verify leaves out erase and
    // blank check.
    run = Run("--lang 1033 auto '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV --steps program,verify");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Automatic sequence done: Program, Verify.\n");
    EXPECT_NE(run.Err.find("Auto - speed: "), std::string::npos) << run.Err;

    run = Run("--lang 1033 write '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV");
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_NE(run.Err.find("Program|Verify - speed: "), std::string::npos) << run.Err;
    // No Chinese word of the progress texts may remain in either stream once English is chosen.
    for (const std::string& text : {run.Out, run.Err})
        for (const char* chinese : {"读取", "编程", "校验", "速度"})
            EXPECT_EQ(text.find(chinese), std::string::npos) << text;

    run = Run("--lang 1033 convert '" + Write("long.bin", std::string(300, 'A')) + "' '" +
              (Folder / "cut.bin").string() + "' --size 256");
    // The file-too-long warning also follows --lang.
    EXPECT_EQ(run.Err, "The file is longer than the buffer; the rest of it is ignored!\n");
}

TEST_F(CliTest, WritingOverAChipNotErasedSaysSoAndWhere) {
    // An erased chip but for four bytes of zeros at 0x1234.
    std::string chip(1048576, '\xFF');
    // Four zero bytes at 0x1234 in an otherwise erased 1 MiB chip.
    chip.replace(0x1234, 4, 4, '\0');
    Write("flash.bin", chip);
    OneMegabyteFlash();
    const std::string in = Write("ones.bin", std::string(1048576, '\xFF'));
    // write programs without erasing, and programming cannot turn zero bytes back into 0xFF; the
    // check that follows finds them and reports the first differing address and the count, 4.
    auto run = Run("write '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "芯片未擦除? 请先擦除或使用自动. 第一个不同的地址: 0x001234, 共 4 字节不同.\n");
    run = Run("--lang 1033 write '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out,
              "The chip differs from the buffer: not erased? Use auto or erase first. First difference at "
              "0x001234, 4 bytes differ.\n");

    // Erased first, the same file goes in.
    run = Run("auto '" + in + "' --driver CH341SIM.DLL --chip W25Q80BV");
    // auto erases first, so the same all-0xFF file goes in.
    EXPECT_EQ(run.Status, 0) << run.Out;
}

TEST_F(CliTest, RangesTakeOnlyWhatTheyNameAndBadOnesAreUsageErrors) {
    const std::string image = RandomBytes(1048576);
    Write("flash.bin", image);
    OneMegabyteFlash();
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q80BV";
    const std::string in = Write("image.bin", std::string(1048576, '\x5A'));
    // Each bad range comes with the message it must bring: no colon, an end before the start, an
    // end one byte past the 1 MiB chip, text, a negative end, an erase start inside a 4 KiB
    // sector, a range on detect, and --smart on read.
    const std::pair<std::string, std::string> bad[] = {
        {"blank --range 0x100", "--range takes START:END"},
        {"blank --range 0x200:0x100", "is empty"},
        {"blank --range 0:0x100001", "reaches past the end of the chip"},
        {"blank --range zz:10", "--range takes START:END"},
        {"blank --range 0x10:-5", "--range takes START:END"},
        {"erase --range 0x1001:0x2000", "the sectors 0x1000:0x2000 cover 0x1001:0x2000"},
        {"detect --range 0:1", "detect takes no --range"},
        {"read '" + (Folder / "x.bin").string() + "' --smart", "--smart goes with write and auto"},
    };
    for (const auto& [arguments, message] : bad) {
        const TRun run = Run(arguments + sim);
        EXPECT_EQ(run.Status, 2) << arguments;
        EXPECT_NE(run.Err.find(message), std::string::npos) << arguments << ": " << run.Err;
        // Every refused command leaves the chip as it was.
        EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image) << arguments;
    }

    std::string expected = image;
    ASSERT_EQ(Run("erase --range 0x1000:0x3000" + sim).Status, 0);
    // The erase covers two 4 KiB sectors, 0x2000 bytes from 0x1000, which become 0xFF.
    expected.replace(0x1000, 0x2000, 0x2000, '\xFF');
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == expected);
    // Decimal works as well: 4096:12288 is 0x1000:0x3000, the range just erased.
    EXPECT_EQ(Run("blank --range 4096:12288" + sim).Status, 0);
    // 0xFFF lies one byte before the erased sectors, so this range takes in a byte of the random
    // image.
    EXPECT_EQ(Run("blank --range 0xFFF:0x3000" + sim).Status, 1);

    // Range ends are exclusive: 0x1800:0x2010 is 0x810 bytes, taken from the same offsets of the
    // file, all inside the sectors erased above.
    auto run = Run("write '" + in + "' --range 0x1800:0x2010" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    expected.replace(0x1800, 0x810, 0x810, '\x5A');
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == expected);
    EXPECT_EQ(Run("verify '" + in + "' --range 0x1800:0x2010" + sim).Status, 0);
    // Starting one byte lower takes in 0x17FF, which holds 0xFF after the erase while the file
    // holds 0x5A there, so verify fails.
    EXPECT_EQ(Run("verify '" + in + "' --range 0x17FF:0x2010" + sim).Status, 1);

    run = Run("read '" + (Folder / "part.bin").string() + "' --range 0x1000:0x1004 --json" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::string part = ReadFile(Folder / "part.bin");
    // A range read still saves the whole 1 MiB buffer; the bytes outside the range are 0xFF.
    ASSERT_EQ(part.size(), 1048576u) << "a range read saves the whole buffer";
    // The range 0x1000:0x1004 lies in the erased sectors, so the chip gives 0xFF there as well.
    EXPECT_EQ(part.substr(0x1000, 4), std::string(4, '\xFF'));
    EXPECT_EQ(part.substr(0, 0x1000), std::string(0x1000, '\xFF'));
    const auto objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u);
    // The JSON outcome reports the range as numbers: begin 0x1000 = 4096 and end 0x1004 = 4100.
    EXPECT_EQ(objects[0]["range"].toObject()["begin"].toInt(), 0x1000);
    EXPECT_EQ(objects[0]["range"].toObject()["end"].toInt(), 0x1004);
}

TEST_F(CliTest, SmartWriteSaysWhatItChangedAndLeavesTheImageInTheChip) {
    const std::string image = RandomBytes(1048576);
    std::string chip = image;
    // Inverting the 4096 bytes from 0x42000 changes exactly one 4 KiB sector of the 256 in 1 MiB.
    for (size_t i = 0x42000; i < 0x43000; ++i)
        chip[i] = static_cast<char>(~chip[i]);
    Write("flash.bin", chip);
    OneMegabyteFlash();
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q80BV";
    const std::string in = Write("image.bin", image);

    auto run = Run("--lang 1033 write '" + in + "' --smart" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // One changed sector means 1 erase and 4096 / 256 = 16 pages programmed; the other 255 sectors
    // are left alone.
    EXPECT_EQ(run.Out, "smart write: 1 of 256 sectors changed, 1 erased, 16 pages programmed\n"
                       "The chip matches the buffer!\n");
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image);

    run = Run("--json write '" + in + "' --smart" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const auto objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u);
    const QJsonObject smart = objects[0]["smart_write"].toObject();
    // A second smart write finds nothing to change: every count but the number of sectors is 0.
    EXPECT_EQ(smart["sectors"].toInt(), 256);
    EXPECT_EQ(smart["changed"].toInt(), 0);
    EXPECT_EQ(smart["erased"].toInt(), 0);
    EXPECT_EQ(smart["pages"].toInt(), 0);

    // The automatic sequence with a smart write leaves out erase and blank check.
    chip = ReadFile(Folder / "flash.bin");
    // One flipped byte at 0x80000 again makes one sector differ.
    chip[0x80000] = static_cast<char>(~chip[0x80000]);
    Write("flash.bin", chip);
    // smart in --steps takes the place of erase, blank check and program; the summary still names
    // the program step.
    run = Run("--lang 1033 auto '" + in + "' --steps smart,verify" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out, "smart write: 1 of 256 sectors changed, 1 erased, 16 pages programmed\n"
                       "Automatic sequence done: Program, Verify.\n");
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image);

    // The whole chip configuration is repeated, because SimConfig replaces the file, and this time
    // it adds the stuck_busy fault.
    SimConfig("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\nimage = " +
              (Folder / "flash.bin").string() + "\n[faults]\nstuck_busy = 1\n");
    // The byte at 0x80000 is set to the complement of the image's byte, so one sector differs and
    // has to be erased.
    chip[0x80000] = static_cast<char>(~image[0x80000]);
    Write("flash.bin", chip);
    run = Run("write '" + in + "' --smart" + sim);
    EXPECT_EQ(run.Status, 1);
    // The smart write fails at its erase, with the erase-timeout message and exit 1.
    EXPECT_EQ(run.Out, "擦除操作超时失败!\n");
}

TEST_F(CliTest, AChipCommandWithoutAUsableDatabaseEndsWithItsMessage) {
    // One database that does not exist and one file that is not a database at all.
    const std::pair<const char*, std::string> databases[] = {
        {"missing", (Folder / "missing.Dat").string()},
        {"damaged", Write("damaged.Dat", "not a database at all")},
    };
    for (const auto& [name, file] : databases) {
        const auto run = Run("--db '" + file + "' --driver CH341SIM.DLL read '" +
                             (Folder / "x.bin").string() + "' --chip W25Q64FV");
        EXPECT_EQ(run.Status, 2) << name;
        // stderr must start with the program name and hold more than the bare prefix and newline,
        // so each failure brings a real message.
        EXPECT_EQ(run.Err.rfind("vellcrest-cli: ", 0), 0u) << name << ": " << run.Err;
        EXPECT_GT(run.Err.size(), std::string("vellcrest-cli: \n").size()) << name;
        // The read fails before it saves anything.
        EXPECT_FALSE(std::filesystem::exists(Folder / "x.bin")) << name;
    }
}

// An 8 MiB read at wall-clock pace is stopped by SIGINT once it has begun; it must end by itself
// with exit 1, say where it stopped and that the buffer stays unchanged, and save no file.
TEST_F(CliTest, CtrlCStopsAReadAtASafePoint) {
    // The emulated programmer keeps pace with the wall clock, so the read of 8 MiB takes about a minute.
    SimConfig("[programmer]\nrealtime = 1\n");
    const auto out = Folder / "out.txt", file = Folder / "chip.bin";
    // A background job of a script starts with SIGINT ignored; a Ctrl+C sent to it still stops the read.
    for (const bool startedIgnoringIt : {false, true}) {
        SCOPED_TRACE(startedIgnoringIt ? "started with SIGINT ignored" : "started with SIGINT as usual");
        int errPipe[2];
        // stderr goes through a pipe so the test sees the busy text as soon as it is written;
        // stdout goes to a file that is read afterwards.
        ASSERT_EQ(pipe(errPipe), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // In the child: set the emulator config, send stdout to out.txt and stderr to the pipe,
        // set the SIGINT disposition, then exec the program; 126 and 127 mark a failed redirect or
        // a failed exec.
        if (child == 0) {
            setenv("CH341SIM_CONFIG", (Folder / "sim.ini").c_str(), 1);
            if (std::freopen(out.c_str(), "w", stdout) == nullptr || dup2(errPipe[1], STDERR_FILENO) < 0)
                _exit(126);
            close(errPipe[0]);
            // A SIG_IGN disposition survives exec, so in the second pass the program starts with
            // SIGINT ignored, as a background job of a script would.
            std::signal(SIGINT, startedIgnoringIt ? SIG_IGN : SIG_DFL);
            execl(CLI_PATH, CLI_PATH, "--driver", "CH341SIM.DLL", "read", file.c_str(), "--chip", "W25Q64FV",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its write end so that read returns 0 once the child's copies of the
        // pipe are closed too.
        close(errPipe[1]);
        // The busy text comes once the operation runs; Ctrl+C then reaches it.
        std::string err;
        char chunk[256];
        ssize_t got = 0;
        // Chunks are read until the busy text shows up or the pipe ends; only then is SIGINT sent,
        // so it reaches a read that is already running.
        while (err.find("正在读取中...") == std::string::npos &&
               (got = read(errPipe[0], chunk, sizeof chunk)) > 0)
            err.append(chunk, static_cast<size_t>(got));
        kill(child, SIGINT);
        // The rest of stderr is drained to end of file before waitpid, so a full pipe cannot hold
        // up the child.
        while ((got = read(errPipe[0], chunk, sizeof chunk)) > 0)
            err.append(chunk, static_cast<size_t>(got));
        close(errPipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // WIFEXITED is false if the signal killed the program; the program has to catch SIGINT and
        // exit normally.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string printed = ReadFile(out);
        // rfind at position 0 checks that stdout begins with the stopped-at-address message.
        EXPECT_EQ(printed.rfind("操作已停止于 0x", 0), 0u) << printed;
        EXPECT_NE(printed.find("缓冲区保持不变."), std::string::npos) << printed;
        EXPECT_NE(err.find("读取 - 失败"), std::string::npos) << err;
        // The failure line must be there, and the speed line that a completed read prints must
        // not.
        EXPECT_EQ(err.find("读取 - 速度"), std::string::npos) << "a stopped read reported as complete\n"
                                                              << err;
        EXPECT_FALSE(std::filesystem::exists(file)) << "a stopped read wrote its file";
    }
}

TEST_F(CliTest, ChipdbBuildNamesTheBadLine) {
    // The second CSV line, the first data row, has 0xQQ as ManufactureID, which is not hex.
    const std::string spi =
        Write("spi.csv", "Manufacture,ChipName,Size,SectorSize,PageSize,ManufactureID,TypeID,"
                         "CapacityID,DeviceID,DeviceIDSource,WREN,WRDI,RDSR,EWSR,WRSR,WP,READ,"
                         "FASTREAD,AAI,PP,SE,BE,CE,DP,RES,RDID,RMDI,Voltage,Notes\n"
                         "A,B,256,256,256,0xQQ,,,0x00,rule,0x06,0x04,0x05,0x50,0x01,0x00,0x03,"
                         "0x0B,0,0x02,0x20,0xD8,0xC7,0xB9,0xAB,0x9F,0x90,3.3V,\n");
    // The EEPROM CSV has a header and no rows.
    const std::string eeprom =
        Write("ee.csv", "Manufacture,ChipName,Size,PageSize,Model,AddressBytes,Notes\n");
    const auto out = Folder / "db.Dat";
    const std::string command = std::string("'" CHIPDB_BUILD_PATH "' --spi '") + spi + "' --eeprom '" +
                                eeprom + "' --output '" + out.string() + "' 2>'" +
                                (Folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(Folder / "err.txt").find("spi.csv:2: malformed ManufactureID '0xQQ'"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A 1.8 V part is marked after its size, in the language chosen; its name stays as --chip takes it.
TEST_F(CliTest, ListAndSearchMark1Point8VoltChips) {
    auto run = Run("--lang 1033 list --family 25 --manufacturer winbond");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // In English a 1.8 V part gets a sixth tab-separated column, while a 3.3 V part has none.
    EXPECT_NE(run.Out.find("\tWinbond\tW25Q64FW\t64 Mbit (8 MB)\t8388608\t1.8 V\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\tWinbond\tW25Q64FV\t64 Mbit (8 MB)\t8388608\n"), std::string::npos) << run.Out;
    run = Run("--lang 1049 search w25q64fw");
    // In Russian the voltage has a decimal comma and the Cyrillic unit.
    EXPECT_NE(run.Out.find("\tW25Q64FW\t64 Mbit (8 MB)\t8388608\t1,8 В\n"), std::string::npos) << run.Out;

    std::map<std::string, std::string> voltages;
    // The JSON rows give the voltage as stored, without the space, for parts of both voltages.
    for (const auto& row : JsonLines(Run("--json search w25q64f").Out))
        voltages[row["chip"].toString().toStdString()] = row["voltage"].toString().toStdString();
    EXPECT_EQ(voltages["W25Q64FW"], "1.8V");
    EXPECT_EQ(voltages["W25Q64FV"], "3.3V");
}

TEST_F(CliTest, JsonOfTheChipDatabaseCommands) {
    // One object per chip, the same chips as the text output, --json before or after the command.
    const auto text = Run("list --family 24");
    const auto json = Run("--json list --family 24");
    ASSERT_EQ(json.Status, 0) << json.Err;
    // --json after the command gives the same output as before it.
    EXPECT_EQ(Run("list --family 24 --json").Out, json.Out);
    const auto rows = JsonLines(json.Out);
    // There is one JSON object per line of the text listing.
    EXPECT_EQ(rows.size(), static_cast<size_t>(std::count(text.Out.begin(), text.Out.end(), '\n')));
    for (const auto& row : rows) {
        // toInt(-1) returns -1 unless family is a number, so a family written as a string fails
        // here.
        EXPECT_EQ(row["family"].toInt(-1), 24);
        EXPECT_TRUE(row["size"].isDouble());
        EXPECT_TRUE(row["chip"].isString());
    }

    auto objects = JsonLines(Run("info W25Q64FV --json").Out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["chip"].toString(), "W25Q64FV");
    EXPECT_EQ(objects[0]["manufacturer"].toString(), "Winbond");
    EXPECT_EQ(objects[0]["size"].toInt(), 8388608);
    EXPECT_EQ(objects[0]["SectorSize"].toInt(), 4096);
    // IDs and opcodes are hex strings in JSON, with the 0x prefix.
    EXPECT_EQ(objects[0]["ManufactureID"].toString(), "0xEF");
    EXPECT_EQ(objects[0]["DeviceID"].toString(), "0x16");
    EXPECT_EQ(objects[0]["RDID"].toString(), "0x9F");

    objects = JsonLines(Run("search 'en25*80' --json").Out);
    ASSERT_FALSE(objects.empty());
    for (const auto& row : objects)
        EXPECT_TRUE(row["chip"].toString().startsWith("EN25")) << row["chip"].toString().toStdString();

    const auto none = Run("search zzzz9999 --json");
    EXPECT_EQ(none.Status, 1);
    // No match gives exit 1 and no JSON at all, not even an empty object.
    EXPECT_EQ(none.Out, "");
}

TEST_F(CliTest, JsonOutcomesOfTheProgrammerCommands) {
    const std::string sim = " --driver CH341SIM.DLL --json ";
    // status reports the connection, the JEDEC ID as six hex digits, and the exit status inside
    // the object.
    auto run = Run("status" + sim);
    ASSERT_EQ(run.Status, 0) << run.Err;
    auto objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["connected"].toBool(false), true);
    EXPECT_EQ(objects[0]["jedec_id"].toString(), "EF4017");
    EXPECT_EQ(objects[0]["exit"].toInt(-1), 0);

    // EF 40 17 is shared by several chips: --chip picks the one in the socket.
    objects = JsonLines(Run("detect --chip W25Q64FV" + sim).Out);
    ASSERT_EQ(objects.size(), 1u);
    // With --chip the detect outcome is ok and names the one chip.
    EXPECT_EQ(objects[0]["result"].toString(), "ok");
    EXPECT_EQ(objects[0]["detected"].toObject()["manufacturer"].toString(), "Winbond");
    EXPECT_EQ(objects[0]["detected"].toObject()["chip"].toString(), "W25Q64FV");

    const std::string image = RandomBytes(4096);
    const std::string in = Write("image.bin", image);
    run = Run("write '" + in + "' --chip W25Q64FV" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u) << run.Out;
    EXPECT_EQ(objects[0]["command"].toString(), "write");
    EXPECT_EQ(objects[0]["chip"].toString(), "W25Q64FV");
    // size is the chip's size, 8388608, not the size of the 4096-byte file.
    EXPECT_EQ(objects[0]["size"].toInt(), 8388608);
    EXPECT_EQ(objects[0]["file"].toString().toStdString(), in);
    EXPECT_EQ(objects[0]["result"].toString(), "ok");
    EXPECT_TRUE(objects[0]["milliseconds"].isDouble());
    // A clean write has one message and no warnings or errors.
    EXPECT_EQ(objects[0]["messages"].toArray().size(), 1);
    EXPECT_TRUE(objects[0]["warnings"].toArray().isEmpty());
    EXPECT_TRUE(objects[0]["errors"].toArray().isEmpty());

    // A file longer than the chip: the warning is in the outcome.
    run = Run("write '" + Write("long.bin", std::string(300, 'A')) + "' --chip 24C02" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u) << run.Out;
    // The 300-byte file is cut to the 256 bytes of the 24-series chip; the warning lands in
    // warnings, and the write still exits 0.
    EXPECT_EQ(objects[0]["size"].toInt(), 256);
    EXPECT_EQ(objects[0]["warnings"].toArray().at(0).toString(),
              QString::fromUtf8("文件长度超出范围, 超出部份将被忽略!"));

    // A chip that differs: failed, exit 1, the message among the errors and nowhere else on stdout.
    run = Run("verify '" + Write("other.bin", std::string(4096, 'x')) + "' --chip W25Q64FV" + sim);
    EXPECT_EQ(run.Status, 1);
    objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u) << run.Out;
    // A mismatch gives result failed with exit 1, and its message is the first error.
    EXPECT_EQ(objects[0]["result"].toString(), "failed");
    EXPECT_EQ(objects[0]["exit"].toInt(), 1);
    EXPECT_EQ(objects[0]["errors"].toArray().at(0).toString(),
              QString::fromUtf8("芯片内容与缓冲区内容不一致."));

    SimConfig("[programmer]\npresent = 0\n");
    run = Run("erase --chip W25Q64FV" + sim);
    EXPECT_EQ(run.Status, 3);
    objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u) << run.Out;
    // No programmer gives result no-programmer with exit 3.
    EXPECT_EQ(objects[0]["result"].toString(), "no-programmer");
    EXPECT_EQ(objects[0]["exit"].toInt(), 3);

    // Pulled out half-way, before its removal notice reaches the command.
    SimConfig("[faults]\nunplug_during_transfer = 40\n");
    run = Run("read --chip W25Q64FV '" + (Folder / "pulled.bin").string() + "'" + sim);
    EXPECT_EQ(run.Status, 3);
    objects = JsonLines(run.Out);
    ASSERT_EQ(objects.size(), 1u) << run.Out;
    EXPECT_EQ(objects[0]["result"].toString(), "no-programmer");
    EXPECT_TRUE(objects[0]["errors"].toArray().at(0).toString().startsWith(
        QString::fromUtf8("未发现有编程器连接到电脑!")));
    EXPECT_FALSE(std::filesystem::exists(Folder / "pulled.bin"));
}

TEST_F(CliTest, JsonUsageErrorsAndCommandsWithoutJson) {
    // An unknown command, convert and selftest with --json, and chip commands missing --chip or a
    // file all exit 2.
    for (const char* arguments : {"--json frobnicate", "convert a b --size 16 --json", "selftest --json",
                                  "--json erase", "--json read --chip W25Q64FV"}) {
        const auto run = Run(arguments);
        EXPECT_EQ(run.Status, 2) << arguments;
        const auto objects = JsonLines(run.Out);
        ASSERT_EQ(objects.size(), 1u) << arguments << ": " << run.Out;
        EXPECT_EQ(objects[0]["result"].toString(), "error");
        EXPECT_EQ(objects[0]["exit"].toInt(), 2);
        // Under --json even a usage error is one object on stdout, with result error, exit 2 and a
        // non-empty error text.
        EXPECT_FALSE(objects[0]["error"].toString().isEmpty());
    }
}

TEST_F(CliTest, QuietShowsTheOutcomeOnlyAndVerboseTheDriverAndProbe) {
    const std::string in = Write("image.bin", RandomBytes(4096));
    auto run = Run("write '" + in + "' --chip W25Q64FV --driver CH341SIM.DLL --quiet");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // --quiet leaves only the outcome line on stdout and nothing on stderr.
    EXPECT_EQ(run.Out, "芯片与缓冲区内容一致!\n");
    EXPECT_EQ(run.Err, "");

    run = Run("write '" + in + "' --chip W25Q64FV --driver CH341SIM.DLL");
    // Without --quiet the progress text goes to stderr, but the driver details stay hidden unless
    // -v is given.
    EXPECT_NE(run.Err.find("正在编程中..."), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("driver library"), std::string::npos) << run.Err;

    // -v with --quiet: stdout keeps only the outcome, while stderr gains the driver library file,
    // the JEDEC ID and the chip with its size.
    run = Run("-v write '" + in + "' --chip W25Q64FV --driver CH341SIM.DLL --quiet");
    EXPECT_EQ(run.Out, "芯片与缓冲区内容一致!\n");
    EXPECT_NE(run.Err.find("libch341sim.so"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("JEDEC ID EF4017"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("chip Winbond W25Q64FV: 8388608 bytes"), std::string::npos) << run.Err;
}

TEST(CliJsonTest, AnyTextBecomesAValidJsonString) {
    struct TCase {
        std::string Text;
        QString Parsed;
    };
    // Each Text goes through TJsonObject and must come back through Qt's parser as Parsed: quotes
    // and backslashes escaped, control bytes and the NUL kept, and in these cases each byte of an
    // invalid UTF-8 sequence turned into one U+FFFD.
    const TCase cases[] = {
        {"plain", "plain"},
        {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
        {"lines\r\n\ttab", "lines\r\n\ttab"},
        {std::string("nul \0 bell \x07 del \x7F", 17), QString::fromUtf8("nul \0 bell \x07 del \x7F", 17)},
        {"中文 Русский 😀", QString::fromUtf8("中文 Русский 😀")},
        // Bytes that are not UTF-8: a stray continuation, a lone lead, a cut sequence, an overlong
        // form, a surrogate, a code point above U+10FFFF.
        {"a\x80"
         "b",
         QString::fromUtf8("a\uFFFDb")},
        {"\xFF\xFE", QString::fromUtf8("\uFFFD\uFFFD")},
        {"cut \xE4\xB8", QString::fromUtf8("cut \uFFFD\uFFFD")},
        {"\xC0\xAF", QString::fromUtf8("\uFFFD\uFFFD")},
        {"\xED\xA0\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD")},
        {"\xF4\x90\x80\x80", QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD")},
    };
    for (const auto& c : cases) {
        // A second member holding a negative int64 checks that numbers keep their sign next to an
        // escaped string.
        const std::string line = TJsonObject().Add("text", c.Text).Add("n", int64_t{-5}).Text();
        const auto objects = JsonLines(line);
        ASSERT_EQ(objects.size(), 1u) << line;
        EXPECT_EQ(objects[0]["text"].toString(), c.Parsed) << line;
        EXPECT_EQ(objects[0]["n"].toInt(), -5);
    }
}

// Each chip command leaves its line in the operation log; a log that cannot be written is a warning, and
// the command's outcome stays what it was.
TEST_F(CliTest, ChipCommandsLeaveTheirLineInTheOperationLog) {
    // XDG_STATE_HOME is pointed at the test folder so the log is written there; its old value is
    // kept for restore.
    const char* before = std::getenv("XDG_STATE_HOME");
    const std::string saved = before ? before : "";
    const auto restore = [&] {
        // restore puts back the old value, or unsets the variable if it was not set before.
        before ? setenv("XDG_STATE_HOME", saved.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    };
    const auto state = Folder / "state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    OneMegabyteFlash();
    const std::string in = Write("image.bin", RandomBytes(1048576));
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q80BV ";
    auto run = Run("write '" + in + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Err;
    run = Run("read '" + (Folder / "back.bin").string() + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The crc32 value follows the six characters "crc32 " and is 8 hex digits long.
    const auto crc = run.Out.find("crc32 ");
    ASSERT_NE(crc, std::string::npos) << run.Out;
    const std::string crc32 = run.Out.substr(crc + 6, 8);
    // Blank check fails on the written chip, which gives the third log line, a failed one.
    EXPECT_EQ(Run("blank" + sim).Status, 1);

    std::vector<std::string> lines;
    std::istringstream log(ReadFile(state / "vellcrest" / "vellcrest.log"));
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    // Three commands give three lines in run order: the write is logged as program, then come read
    // and blank-check.
    ASSERT_EQ(lines.size(), 3u);
    const std::string chip = " chip=\"Winbond W25Q80BV\" file=\"";
    // The range spans the whole 1 MiB chip, 0x00000000-0x000FFFFF with both ends included.
    const std::string range = "\" range=0x00000000-0x000FFFFF result=";
    EXPECT_NE(lines[0].find(" program" + chip + in + range + "ok "), std::string::npos) << lines[0];
    // Each line ends with the CRC-32 of the data; write and read show the same value because the
    // chip holds the image.
    EXPECT_TRUE(lines[0].ends_with(" crc32=" + crc32)) << lines[0];
    EXPECT_NE(lines[1].find(" read" + chip + (Folder / "back.bin").string() + range + "ok "),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" crc32=" + crc32)) << lines[1];
    EXPECT_NE(
        lines[2].find(" blank-check chip=\"Winbond W25Q80BV\" range=0x00000000-0x000FFFFF result=failed "),
        std::string::npos)
        << lines[2];
    // A failed blank check ends with crc32=- and its message in quotes.
    EXPECT_TRUE(lines[2].ends_with(" crc32=- message=\"该芯片不为空.\"")) << lines[2];

    // A file where the log's folder should be.
    std::ofstream(Folder / "not-a-folder") << "x";
    // The log folder would have to be made under a plain file, which fails with ENOTDIR.
    setenv("XDG_STATE_HOME", (Folder / "not-a-folder").c_str(), 1);
    run = Run("verify '" + in + "' --json" + sim);
    // restore runs right after the command, before the expectations.
    restore();
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string warning = "无法写入操作日志文件 " +
                                (Folder / "not-a-folder" / "vellcrest" / "vellcrest.log").string() + ": " +
                                std::system_category().message(ENOTDIR) + ".";
    // The warning is the last line of stderr and names the log path and the system's ENOTDIR text.
    EXPECT_TRUE(run.Err.ends_with("\n" + warning + "\n")) << run.Err;
    const auto outcome = JsonLines(run.Out);
    ASSERT_EQ(outcome.size(), 1u);
    // The same warning is the only JSON warning, and the verify still ends ok with exit 0.
    EXPECT_EQ(outcome[0]["warnings"].toArray(), QJsonArray{QString::fromStdString(warning)});
    EXPECT_EQ(outcome[0]["result"].toString(), "ok");
}

} // namespace

namespace {

// Erase, write and auto first ask the chip for its IDs: another chip is refused unless --force, and an
// empty socket is refused always; reading changes nothing and is not checked.
TEST_F(CliTest, ChangingCommandsRefuseAChipThatIsNotTheOneNamed) {
    // The socket holds a chip with IDs other than those of the chip named, and no image file
    // exists yet.
    SimConfig("[spi]\nsize = 8388608\njedec = C22017\nrems = C216\nimage = " +
              (Folder / "flash.bin").string() + "\n");
    const std::string image = Write("x.bin", std::string(4096, 'x'));
    const std::string sim = " --driver CH341SIM.DLL --chip W25Q64FV";
    for (const std::string& command :
         {std::string("erase"), "write '" + image + "'", "auto '" + image + "'"}) {
        const auto run = Run(command + sim);
        EXPECT_EQ(run.Status, 1) << command;
        // The refusal prints what the chip answered and what the named chip should answer.
        EXPECT_NE(run.Out.find("(JEDEC C2 20 17, REMS C2 16, RES 16 16)"), std::string::npos)
            << command << run.Out;
        EXPECT_NE(run.Out.find("Winbond W25Q64FV (JEDEC EF 40 17)"), std::string::npos) << command << run.Out;
        EXPECT_NE(run.Err.find("--force"), std::string::npos) << command << run.Err;
    }
    // After the three refusals the image holds 8 MiB of 0xFF, with no byte written by a refused
    // command.
    EXPECT_EQ(ReadFile(Folder / "flash.bin"), std::string(8388608, '\xFF')) << "the other chip was changed";
    // read does not check the IDs and succeeds.
    EXPECT_EQ(Run("read '" + (Folder / "r.bin").string() + "'" + sim).Status, 0);

    const auto json = JsonLines(Run("write '" + image + "'" + sim + " --json").Out);
    ASSERT_EQ(json.size(), 1u);
    // In JSON the refusal is exit 1 with one error.
    EXPECT_EQ(json[0]["exit"].toInt(), 1);
    EXPECT_EQ(json[0]["errors"].toArray().size(), 1);

    auto run = Run("write '" + image + "'" + sim + " --force");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // With --force the mismatch is still reported on stderr, marked with the flag, and the write
    // goes through.
    EXPECT_NE(run.Err.find("W25Q64FV (JEDEC EF 40 17). (--force)"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(Folder / "flash.bin").substr(0, 4096), std::string(4096, 'x'));

    // jedec = none makes the socket answer nothing.
    SimConfig("[spi]\njedec = none\n");
    run = Run("erase --force" + sim);
    EXPECT_EQ(run.Status, 1);
    // Even with --force an empty socket gives exit 1 with the no-answer message.
    EXPECT_EQ(run.Out, "芯片没有应答: 请检查芯片方向以及是否插好.\n") << "an empty socket is never erased";
}

TEST_F(CliTest, ALowVoltageChipIsNamedAsSuchBeforeItIsTouched) {
    auto run = Run("info W25Q16DW");
    // info shows the voltage of each part.
    EXPECT_NE(run.Out.find("\nVoltage=1.8V\n"), std::string::npos) << run.Out;
    EXPECT_NE(Run("info W25Q16DV").Out.find("\nVoltage=3.3V\n"), std::string::npos);
    run = Run("--lang 1033 --driver CH341SIM.DLL blank --chip W25Q16DW");
    // A chip command on a 1.8 V part warns on stderr before anything is done; a 3.3 V part brings
    // no such line.
    EXPECT_NE(run.Err.find("W25Q16DW is a 1.8 V chip: the CH341A drives 3.3 V"), std::string::npos)
        << run.Err;
    EXPECT_EQ(Run("--lang 1033 --driver CH341SIM.DLL blank --chip W25Q16DV").Err.find("1.8 V"),
              std::string::npos);
}

// A chip no database row fits, described by its own parameter table (--chip SFDP).
TEST_F(CliTest, AnSfdpOnlyChipIsWrittenAndReadByItsOwnTable) {
    // An unknown JEDEC ID, no REMS answer, and a parameter table the emulator builds for the 1 MiB
    // chip.
    SimConfig("[spi]\nsize = 1048576\njedec = 123414\nrems = none\nsfdp = auto\nimage = " +
              (Folder / "flash.bin").string() + "\n");
    auto run = Run("--driver CH341SIM.DLL detect");
    EXPECT_EQ(run.Status, 0);
    // detect finds no database row but reads the table and prints the size, with exit 0.
    EXPECT_EQ(run.Out, "SFDP flash 1048576 bytes\n");

    const std::string image = RandomBytes(1048576);
    const std::string in = Write("image.bin", image);
    const std::string sim = " --driver CH341SIM.DLL --chip SFDP";
    run = Run("auto '" + in + "'" + sim);
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // The table supplies the size, the erase commands with the sector size, and the address width;
    // stderr says they come from SFDP.
    EXPECT_NE(run.Err.find("SFDP flash: 1048576 bytes, sector erase 0x20 (4096 bytes), block erase 0xD8, "
                           "3-byte addresses; from SFDP, not a database chip"),
              std::string::npos)
        << run.Err;
    EXPECT_TRUE(ReadFile(Folder / "flash.bin") == image);
    run = Run("read '" + (Folder / "back.bin").string() + "'" + sim + " --json");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_TRUE(ReadFile(Folder / "back.bin") == image);
    const auto json = JsonLines(run.Out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["chip"].toString(), "SFDP flash");
    // For a chip described by its table, the JSON outcome uses fixed texts for the chip and the
    // maker.
    EXPECT_EQ(json[0]["manufacturer"].toString(), "(from SFDP)");
    EXPECT_EQ(json[0]["size"].toInt(), 1048576);

    // The same chip without a table: --chip SFDP exits 1 saying there is no parameter table, and
    // no file is saved.
    SimConfig("[spi]\nsize = 1048576\njedec = 123414\nrems = none\n");
    run = Run("read '" + (Folder / "none.bin").string() + "'" + sim);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("no parameter table"), std::string::npos) << run.Out << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Folder / "none.bin"));
}

TEST_F(CliTest, A93SeriesChipIsWrittenReadAndItsOrganisationChecked) {
    std::string image(512, '\0');
    // Byte i is i * 7 + 3 cut to 8 bits (3, 10, 17, ...), so any shifted or swapped byte shows.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    const std::string file = Write("mw.bin", image);
    const std::string chip = " --chip 93C66C --family 93 --driver CH341SIM.DLL";
    // org = 8 wires the emulated chip for 8-bit words.
    SimConfig("[microwire]\nmodel = 93C66\norg = 8\nimage = " + (Folder / "chip.bin").string() + "\n");
    EXPECT_EQ(Run("write '" + file + "'" + chip + " --org 8").Status, 0);
    EXPECT_TRUE(ReadFile(Folder / "chip.bin") == image);
    EXPECT_EQ(Run("read '" + (Folder / "back.bin").string() + "'" + chip + " --org 8").Status, 0);
    EXPECT_TRUE(ReadFile(Folder / "back.bin") == image);

    // The part is wired for 8-bit words; the default (16) fails the verify with the ORG reminder.
    const auto wrong = Run("verify '" + file + "'" + chip);
    // Without --org the default of 16-bit words is used, so verify fails and the message mentions
    // ORG.
    EXPECT_EQ(wrong.Status, 1);
    EXPECT_NE(wrong.Out.find("ORG"), std::string::npos) << wrong.Out;
    EXPECT_EQ(Run("erase" + chip + " --org 8").Status, 0);
    EXPECT_TRUE(ReadFile(Folder / "chip.bin") == std::string(512, '\xFF'));
    // Asking for 8-bit words on this part is a usage error with exit 2.
    EXPECT_EQ(Run("erase --chip 93C66B --family 93 --driver CH341SIM.DLL --org 8").Status, 2)
        << "a 'B' part has 16-bit words only";
}

// --org belongs to the 93 family only; on any other chip, or with no value, it is a usage error
// with exit 2.
TEST_F(CliTest, OrgIsFor93SeriesChipsOnly) {
    EXPECT_EQ(Run("--driver CH341SIM.DLL erase --chip W25Q64FV --org 8").Status, 2) << "a 25-series flash";
    EXPECT_EQ(Run("--driver CH341SIM.DLL erase --chip 24C02 --org 16").Status, 2) << "a 24-series EEPROM";
    EXPECT_EQ(Run("--driver CH341SIM.DLL erase --chip W25Q64FV --org").Status, 2) << "no value";
}

} // namespace
