/*
 * Tests the INI parser behind the emulated programmer. It covers the defaults from empty text,
 * case-insensitive sections and keys, comments, number and list formats, relative image paths, the
 * timing profiles and the identification keys, including the SFDP table answered from them. Each
 * test feeds text to ParseSimConfig, sometimes with a base directory or a fallback timing profile,
 * and then checks fields of the returned TSimConfig. For text the parser refuses, a test instead
 * checks that the std::runtime_error message contains a given phrase.
 */
#include "SfdpTable.h"
#include "SimConfig.h"
#include "SimIdentity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Empty text must give a usable programmer: present, not realtime, 1.5 MHz SPI, an 8 MiB flash
// with its identification bytes, EEPROM model 1 and no unplug fault.
TEST(SimConfigTest, EmptyTextGivesTheDefaultProgrammer) {
    const TSimConfig config = ParseSimConfig("");
    EXPECT_TRUE(config.programmer.present);
    EXPECT_FALSE(config.programmer.realtime);
    EXPECT_EQ(config.programmer.spiHz, 1500000u);
    EXPECT_EQ(config.programmer.usbRoundtripUs, 1000u);
    EXPECT_EQ(config.spi.jedec, (std::array<uint8_t, 3>{0xEF, 0x40, 0x17}));
    EXPECT_EQ(config.spi.rems, (std::array<uint8_t, 2>{0xEF, 0x16}));
    EXPECT_EQ(config.spi.size, 8388608u);
    EXPECT_EQ(config.spi.chipEraseMs, 20000u);
    EXPECT_EQ(config.eeprom.model, 1u);
    EXPECT_EQ(config.unplugAfterTransfers, 0u);
}

TEST(SimConfigTest, EveryKeyIsReadWithoutRegardToCase) {
    // The second argument is the base directory: "flash.bin" becomes "/cfg/flash.bin", while
    // "/abs/ee.bin" is kept. Numbers may be hex with 0x. "rems = none" leaves the optional empty.
    // stuck_bits entries may be separated by commas or spaces, and masks for one address are ORed:
    // 0x10:0x01 and 16:0x80 give {0x10: 0x81}.
    const TSimConfig config =
        ParseSimConfig("\xEF\xBB\xBF; comment\n"
                       "[Programmer]\nPresent = 0\nrealtime=1\nspi_hz = 2000000\n"
                       "usb_roundtrip_us = 0x10\n"
                       "# another comment\n"
                       "[SPI]\njedec = bf2541\nrems = none\nsize = 0x200000\npage = 128\n"
                       "aai = 2\nstatus = 0x1c\nimage = flash.bin\npage_program_us = 10\n"
                       "sector_erase_ms = 25\nblock_erase_ms = 50\nchip_erase_ms = 40\n"
                       "status_write_ms = 0\n"
                       "[eeprom]\nmodel = 12\nimage = /abs/ee.bin\nwrite_cycle_ms = 3\n"
                       "write_protect = 1\n"
                       "[faults]\nunplug_after_transfers = 7\nstuck_busy = 1\n"
                       "stuck_bits = 0x10:0x01, 16:0x80 0x20:1\n",
                       "/cfg");
    EXPECT_FALSE(config.programmer.present);
    EXPECT_TRUE(config.programmer.realtime);
    EXPECT_EQ(config.programmer.spiHz, 2000000u);
    EXPECT_EQ(config.programmer.usbRoundtripUs, 16u);
    EXPECT_EQ(config.spi.jedec, (std::array<uint8_t, 3>{0xBF, 0x25, 0x41}));
    EXPECT_FALSE(config.spi.rems.has_value());
    EXPECT_EQ(config.spi.size, 0x200000u);
    EXPECT_EQ(config.spi.page, 128u);
    EXPECT_EQ(config.spi.aai, 2u);
    EXPECT_EQ(config.spi.status, 0x1C);
    EXPECT_EQ(config.spi.image, "/cfg/flash.bin");
    EXPECT_EQ(config.spi.pageProgramUs, 10u);
    EXPECT_EQ(config.spi.sectorEraseMs, 25u);
    EXPECT_EQ(config.spi.blockEraseMs, 50u);
    EXPECT_EQ(config.spi.chipEraseMs, 40u);
    EXPECT_EQ(config.spi.statusWriteMs, 0u);
    EXPECT_EQ(config.eeprom.model, 12u);
    EXPECT_EQ(config.eeprom.image, "/abs/ee.bin");
    EXPECT_EQ(config.eeprom.writeCycleMs, 3u);
    EXPECT_TRUE(config.eeprom.writeProtect);
    EXPECT_EQ(config.unplugAfterTransfers, 7u);
    EXPECT_TRUE(config.spi.stuckBusy);
    EXPECT_EQ(config.spi.stuckBits, (std::map<uint32_t, uint8_t>{{0x10, 0x81}, {0x20, 0x01}}));
}

// Without an addr4 key the method is both. The names are matched in any case. A stuck bit at
// 0xFFFFFFF, the last byte of 256 MiB, is accepted.
TEST(SimConfigTest, ChipsUpTo256MiBWithTheirFourByteMethod) {
    EXPECT_EQ(ParseSimConfig("").spi.addr4, TAddr4Method::both);
    const std::pair<const char*, TAddr4Method> methods[] = {
        {"EN4B", TAddr4Method::en4b}, {"opcodes", TAddr4Method::opcodes}, {"Both", TAddr4Method::both}};
    for (const auto& [name, method] : methods) {
        const TSimConfig config = ParseSimConfig(std::string("[spi]\nsize = 268435456\naddr4 = ") + name +
                                                 "\n[faults]\n"
                                                 "stuck_bits = 0xFFFFFFF:0x80\n");
        EXPECT_EQ(config.spi.size, 268435456u) << name;
        EXPECT_EQ(config.spi.addr4, method) << name;
        EXPECT_EQ(config.spi.stuckBits.begin()->first, 0x0FFFFFFFu) << name;
    }
    TSpiConfig en4b, opcodes;
    en4b.addr4 = TAddr4Method::en4b;
    opcodes.addr4 = TAddr4Method::opcodes;
    // SameChip tells two SPI configurations apart by their four-byte method.
    EXPECT_FALSE(en4b.SameChip(opcodes)) << "another method is another chip";
}

TEST(SimConfigTest, FaultyTextIsRefusedNamingWhatIsWrong) {
    struct TCase {
        const char* text;
        const char* reason;
    };
    // Each reason must appear in the message. For example, size 1000 is not a power of two,
    // 536870912 and 32 are out of range, and -1, a 20-digit value and a bare "0x" are all "not a
    // number". A 256-byte page in a 128-byte flash exceeds the size.
    const TCase cases[] = {
        {"[usb]\nspeed = 1\n", "unknown section [usb]"},
        {"[spi]\nsise = 1024\n", "unknown key 'sise'"},
        {"size = 1024\n", "outside of any section"},
        {"[spi\nsize = 1024\n", "malformed section"},
        {"[spi]\nsize\n", "line 2"},
        {"[spi]\nsize = 1000\n", "power of two"},
        {"[spi]\nsize = 536870912\n", "out of range"},
        {"[spi]\naddr4 = bank\n", "en4b, opcodes or both"},
        {"[spi]\nsize = 32\n", "out of range"},
        {"[spi]\nsize = -1\n", "not a number"},
        {"[spi]\nsize = 99999999999999999999\n", "not a number"},
        {"[spi]\nsize = 0x\n", "not a number"},
        {"[spi]\npage = 300\n", "power of two"},
        {"[spi]\nsize = 128\npage = 256\n", "exceeds the flash size"},
        {"[spi]\njedec = EF40\n", "three bytes"},
        {"[spi]\njedec = EF40GG\n", "three bytes"},
        {"[spi]\nrems = EF\n", "two bytes"},
        {"[spi]\naai = 3\n", "[spi] aai = '3'"},
        {"[spi]\nstatus = 0x100\n", "out of range"},
        {"[spi]\nblock_protect = bp4\n", "tb_sec, bp3 or bp3_tb"},
        {"[spi]\nstatus2 = 256\n", "out of range"},
        {"[programmer]\nspi_hz = 0\n", "spi_hz"},
        {"[eeprom]\nmodel = 14\n", "model"},
        {"[faults]\nstuck_bits = 0x10\n", "address:mask"},
        {"[faults]\nstuck_bits = 0x10:0x100\n", "address:mask"},
        {"[spi]\nsize = 65536\n[faults]\nstuck_bits = 0x10000:1\n", "beyond the flash size"},
    };
    // Only std::runtime_error is caught; any other exception type leaves the test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ParseSimConfig(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

// The fallback profile applies unless the text has a timing key; case two reads max despite a
// Typical fallback. Chip erase scales with size: max gives 100000 ms for the default 8 MiB, so
// 50000 for 4 MiB. A busy time given by its own key wins, even when the timing key comes later in
// the text.
TEST(SimConfigTest, TheTimingProfileSetsEveryBusyTimeNotGivenByItsOwnKey) {
    struct TCase {
        const char* text;
        TTimingProfile fallback;
        uint32_t pageProgramUs, sectorEraseMs, block32EraseMs, blockEraseMs, chipEraseMs, statusWriteMs,
            writeCycleMs;
    };
    const TCase cases[] = {
        {"", TTimingProfile::Typical, 700, 45, 120, 150, 20000, 10, 5},
        {"[programmer]\ntiming = max\n", TTimingProfile::Typical, 3000, 400, 1600, 2000, 100000, 15, 10},
        {"", TTimingProfile::Max, 3000, 400, 1600, 2000, 100000, 15, 10},
        {"[programmer]\ntiming = Typical\n", TTimingProfile::Max, 700, 45, 120, 150, 20000, 10, 5},
        // Chip erase grows with the size; a key of its own wins over the profile, wherever it stands.
        {"[spi]\nsize = 4194304\nsector_erase_ms = 7\n[programmer]\ntiming = max\n[eeprom]\nwrite_cycle_ms = "
         "3\n",
         TTimingProfile::Typical, 3000, 7, 1600, 2000, 50000, 15, 3},
        {"[spi]\nsize = 65536\nchip_erase_ms = 40\n", TTimingProfile::Max, 3000, 400, 1600, 2000, 40, 15, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // {} is an empty base directory.
        const TSimConfig config = ParseSimConfig(c.text, {}, c.fallback);
        EXPECT_EQ(config.spi.pageProgramUs, c.pageProgramUs);
        EXPECT_EQ(config.spi.sectorEraseMs, c.sectorEraseMs);
        EXPECT_EQ(config.spi.block32EraseMs, c.block32EraseMs);
        EXPECT_EQ(config.spi.blockEraseMs, c.blockEraseMs);
        EXPECT_EQ(config.spi.chipEraseMs, c.chipEraseMs);
        EXPECT_EQ(config.spi.statusWriteMs, c.statusWriteMs);
        EXPECT_EQ(config.eeprom.writeCycleMs, c.writeCycleMs);
    }
    // 2500 ms per MiB times 1/16 MiB is 156.25, truncated to 156.
    EXPECT_EQ(ParseSimConfig("[spi]\nsize = 65536\n").spi.chipEraseMs, 156u) << "2.5 s per MiB";
}

TEST(SimConfigTest, EwsrBelongsToTheAaiFamilyUnlessSaidOtherwise) {
    // ewsr follows aai unless set: aai = 1 turns it on, an explicit ewsr = 0 wins over aai, and
    // ewsr = 1 alone turns it on.
    EXPECT_FALSE(ParseSimConfig("").spi.ewsr);
    EXPECT_TRUE(ParseSimConfig("[spi]\naai = 1\n").spi.ewsr);
    EXPECT_FALSE(ParseSimConfig("[spi]\naai = 2\newsr = 0\n").spi.ewsr);
    EXPECT_TRUE(ParseSimConfig("[spi]\newsr = 1\n").spi.ewsr);
}

TEST(SimConfigTest, NewKeysAreCheckedLikeTheOthers) {
    const TSimConfig config =
        ParseSimConfig("[programmer]\nusb_packet_us = 5\n[spi]\nbyte_program_us = 9\n"
                       "[faults]\nunerasable_bits = 0x20:0x10\nunplug_during_transfer = 3\n");
    EXPECT_EQ(config.programmer.usbPacketUs, 5u);
    EXPECT_EQ(config.spi.byteProgramUs, 9u);
    EXPECT_EQ(config.spi.stuckZeroBits, (std::map<uint32_t, uint8_t>{{0x20, 0x10}}));
    EXPECT_EQ(config.unplugDuringTransfer, 3u);
    // An unknown timing name, unerasable bits past a 64 KiB flash and a 1001 ms write cycle are
    // all refused.
    for (const char* text :
         {"[programmer]\ntiming = fast\n", "[spi]\nsize = 65536\n[faults]\nunerasable_bits = 0x10000:1\n",
          "[eeprom]\nwrite_cycle_ms = 1001\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)ParseSimConfig(text), std::runtime_error);
    }
}

TEST(SimConfigTest, TheShippedExampleIsAValidFileThatShowsTheDefaults) {
    // The file named by CH341SIM_INI_EXAMPLE is parsed and compared field by field with a
    // default-constructed TSimConfig.
    std::ifstream file(CH341SIM_INI_EXAMPLE);
    ASSERT_TRUE(file.good());
    std::ostringstream text;
    text << file.rdbuf();
    const TSimConfig example = ParseSimConfig(text.str());
    const TSimConfig defaults;
    EXPECT_EQ(example.programmer.usbPacketUs, defaults.programmer.usbPacketUs);
    EXPECT_EQ(example.programmer.timing, defaults.programmer.timing);
    EXPECT_TRUE(example.spi.SameChip(defaults.spi));
    EXPECT_EQ(example.spi.pageProgramUs, defaults.spi.pageProgramUs);
    EXPECT_EQ(example.spi.chipEraseMs, defaults.spi.chipEraseMs);
    EXPECT_TRUE(example.eeprom.SameChip(defaults.eeprom));
    EXPECT_EQ(example.eeprom.writeCycleMs, defaults.eeprom.writeCycleMs);
}

TEST(SimIdentityConfig, MalformedIdentificationKeysAreRefusedWithTheirKey) {
    // Each error must contain the first four characters of its line, which begin with the key:
    // "jedec = 7F7F" gives "jede" and "res =" gives "res ".
    for (const char* bad : {"jedec = 7F7F", "jedec = 12EF4017", "jedec = 7F7F7F7F7F7F7F7F7F9D2016",
                            "res = EF4017", "res =", "id15 = 1F", "sfdp = yes"}) {
        try {
            (void)ParseSimConfig(std::string("[spi]\n") + bad + "\n");
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(std::string(bad).substr(0, 4)), std::string::npos)
                << error.what();
        }
    }
    // Two leading 7F bytes give jedecBank 2 and leave the last three bytes as the JEDEC ID. "res =
    // none" gives an empty answer.
    const TSimConfig config = ParseSimConfig("[spi]\njedec = 7F7F9D2016\nres = none\n");
    EXPECT_EQ(config.spi.identity.jedecBank, 2);
    EXPECT_EQ(config.spi.jedec, (std::array<uint8_t, 3>{0x9D, 0x20, 0x16}));
    EXPECT_EQ(config.spi.identity.res, std::vector<uint8_t>{});
    // Differing only in bank, the two configurations are not SameChip.
    EXPECT_FALSE(config.spi.SameChip(ParseSimConfig("[spi]\njedec = 9D2016\n").spi))
        << "another bank is another chip";
}

// The table sfdp = auto answers is one the program reads back as the chip's facts.
TEST(SimIdentityConfig, TheParameterTableTellsTheChipsSizeAndEraseCommands) {
    const TSimConfig config = ParseSimConfig("[spi]\nsize = 33554432\nsfdp = auto\n");
    // The frame is command 0x5A, a 24-bit address and a dummy byte at index 4, followed by Length
    // answer bytes. AnswerSimIdentification fills the frame in place, and the bytes after the
    // five-byte header are returned.
    auto read = [&](uint32_t Address, size_t Length) {
        std::vector<uint8_t> frame(5 + Length, 0);
        frame[0] = 0x5A;
        frame[1] = static_cast<uint8_t>(Address >> 16);
        frame[2] = static_cast<uint8_t>(Address >> 8);
        frame[3] = static_cast<uint8_t>(Address);
        AnswerSimIdentification(config.spi, frame[0], frame.data(), frame.size());
        return std::vector<uint8_t>(frame.begin() + 5, frame.end());
    };
    // ReadSfdpTable pulls the table through this callback, which copies what read answers into the
    // span it is given and always reports success.
    const TSfdpFacts facts = ReadSfdpTable([&](uint32_t Address, std::span<uint8_t> Into) {
        const auto bytes = read(Address, Into.size());
        std::copy(bytes.begin(), bytes.end(), Into.begin());
        return true;
    });
    ASSERT_TRUE(facts.Present) << facts.Note;
    EXPECT_EQ(facts.DensityBytes, 33554432u);
    EXPECT_EQ(facts.PageSize, 256u);
    EXPECT_EQ(facts.AddressMode, TSfdpAddressMode::ThreeOrFourByte);
    const std::vector<TSfdpEraseType> erase{{4096, 0x20}, {32768, 0x52}, {65536, 0xD8}};
    EXPECT_EQ(facts.EraseTypes, erase);
    EXPECT_EQ(read(0x10000, 4), std::vector<uint8_t>(4, 0xFF)) << "past the table the bus floats";
    // Address 0 answers the four signature characters.
    EXPECT_EQ(read(0, 4), (std::vector<uint8_t>{'S', 'F', 'D', 'P'}));

    // Without an sfdp key, the whole 0x5A frame comes back as 0xFF, command byte included.
    const TSimConfig without = ParseSimConfig("[spi]\nsize = 33554432\n");
    std::vector<uint8_t> frame{0x5A, 0, 0, 0, 0, 0, 0, 0, 0};
    AnswerSimIdentification(without.spi, 0x5A, frame.data(), frame.size());
    EXPECT_EQ(frame, std::vector<uint8_t>(9, 0xFF));
}
