// Microwire through the USB driver, checked at the wire: the fake CH341A clocks a 93-series part on its
// pins (D0 CS, D3 CLK, D5 DI, D7 DO) and records every bit the part took while chip select was high.
#include "FakeDeviceFixture.h"

#include <string>

namespace {

// This format flag selects 16-bit words. A format is the address bit count ORed with this flag,
// for example 6 | Org16 for a 93C46 at x16.
constexpr uint32_t Org16 = 0x100;
// These values are the two opcode bits sent after the start bit: Read = 2 goes out as "10".
enum : uint32_t { Extended = 0, Write = 1, Read = 2, Erase = 3 };
// An extended command is encoded in the top two address bits. Ewen << 5 with seven address bits
// goes out as "11" followed by five zeros.
enum : uint32_t { Ewds = 0, Wral = 1, Eral = 2, Ewen = 3 };

class MicrowireTest : public FakeDeviceTest {
protected:
    // The config drops the SPI flash and puts a microwire part on the fake before restarting the
    // driver through Start. Clearing the frames afterwards leaves only the test's own commands
    // recorded. stuckBusy keeps the part busy after a write-type command.
    void StartWith(const std::string& model, uint32_t size, uint32_t org, bool stuckBusy = false) {
        TFakeConfig config;
        config.spi.present = false;
        config.microwire.present = true;
        config.microwire.model = model;
        config.microwire.size = size;
        config.microwire.org = org;
        config.microwire.stuckBusy = stuckBusy;
        Start(config);
        device_->Microwire()->ClearFrames();
    }
    TSimMicrowire& Chip() { return *device_->Microwire(); }
    std::vector<uint8_t> Content() {
        std::vector<uint8_t> content(Chip().Size());
        // ReadContent reads the simulated part directly, not through the driver, so it shows what
        // the part really holds.
        Chip().ReadContent(0, Chip().Size(), content.data());
        return content;
    }
    bool Command(uint32_t format, uint32_t opcode, uint32_t address, uint32_t word = 0) {
        // The word goes low byte first into the two-byte buffer that MicrowireTransfer takes. A
        // READ returns its answer in the same buffer, as in AWriteIsWaitedOutOnDoAndNeedsEwen.
        uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
        return driver_->MicrowireTransfer(format, opcode, address, bytes);
    }
    // Bit 0 of the outputs is D0, which is wired to chip select.
    bool ChipSelectLow() const { return (device_->Outputs() & 0x01) == 0; }
};

// The instruction set of the data sheets (Microchip 93xx46C/66C/86C, x8 with ORG low, x16 with ORG high):
// start bit, opcode, address (don't-care bits sent as 0), data; READ's data clocks carry DI low.
TEST_F(MicrowireTest, EveryInstructionGoesOutBitForBitAsTheDataSheetsGiveIt) {
    // bits is the whole frame as the part saw it: start bit, opcode, address, then any data,
    // concatenated.
    struct Case {
        const char* model;
        uint32_t size, org, addressBits, opcode, address, word;
        const char* bits;
    };
    const Case cases[] = {
        {"93C46", 128, 8, 7, Read, 0x55, 0,
         "1"
         "10"
         "1010101"
         "00000000"},
        {"93C46", 128, 8, 7, Extended, Ewen << 5, 0,
         "1"
         "00"
         "11"
         "00000"},
        {"93C46", 128, 8, 7, Extended, Ewds << 5, 0,
         "1"
         "00"
         "00"
         "00000"},
        {"93C46", 128, 8, 7, Extended, Eral << 5, 0,
         "1"
         "00"
         "10"
         "00000"},
        {"93C46", 128, 8, 7, Extended, Wral << 5, 0xA5,
         "1"
         "00"
         "01"
         "00000"
         "10100101"},
        {"93C46", 128, 8, 7, Write, 0x12, 0x3C,
         "1"
         "01"
         "0010010"
         "00111100"},
        {"93C46", 128, 8, 7, Erase, 0x7F, 0,
         "1"
         "11"
         "1111111"},
        {"93C46", 128, 16, 6, Extended, Ewen << 4, 0,
         "1"
         "00"
         "11"
         "0000"},
        {"93C46", 128, 16, 6, Write, 0x2A, 0xBEEF,
         "1"
         "01"
         "101010"
         "1011111011101111"},
        {"93C46", 128, 16, 6, Read, 0x01, 0,
         "1"
         "10"
         "000001"
         "0000000000000000"},
        {"93C66", 512, 8, 9, Read, 0x1A5, 0,
         "1"
         "10"
         "110100101"
         "00000000"},
        {"93C66", 512, 8, 9, Extended, Ewen << 7, 0,
         "1"
         "00"
         "11"
         "0000000"},
        {"93C66", 512, 16, 8, Erase, 0x81, 0,
         "1"
         "11"
         "10000001"},
        {"93C86", 2048, 16, 10, Erase, 0x3FF, 0,
         "1"
         "11"
         "1111111111"},
        {"93C86", 2048, 16, 10, Extended, Ewds << 8, 0,
         "1"
         "00"
         "00"
         "00000000"},
        {"93C86", 2048, 8, 11, Extended, Wral << 9, 0x0F,
         "1"
         "00"
         "01"
         "000000000"
         "00001111"},
    };
    for (const Case& c : cases) {
        // Every case starts on a fresh fake, so write-enable state and frames never carry over
        // between cases.
        StartWith(c.model, c.size, c.org);
        const uint32_t format = c.addressBits | (c.org == 16 ? Org16 : 0);
        ASSERT_TRUE(Command(format, c.opcode, c.address, c.word)) << c.bits;
        // Exactly one frame means the command went out within a single chip-select period.
        ASSERT_EQ(Chip().Frames().size(), 1u) << c.bits;
        EXPECT_EQ(Chip().Frames()[0].bits, c.bits) << c.model << " x" << c.org;
        EXPECT_EQ(Chip().Frames()[0].opcode, static_cast<int>(c.opcode)) << c.bits;
        EXPECT_TRUE(ChipSelectLow()) << "chip select ends low";
    }
}

TEST_F(MicrowireTest, ReadsAWholePartInBothOrganisationsInAFewExchanges) {
    for (const uint32_t org : {8u, 16u}) {
        StartWith("93C66", 512, org);
        const std::vector<uint8_t> content = Pattern(512, org);
        Chip().WriteContent(0, 512, content.data());
        std::vector<uint8_t> buffer(512);
        // 512 bytes need 9 address bits as bytes or 8 as 16-bit words, giving formats 9 and 8 |
        // Org16.
        const uint32_t format = (org == 16 ? 8 : 9) | (org == 16 ? Org16 : 0);
        ASSERT_TRUE(driver_->MicrowireRead(format, 0, 512, buffer.data()));
        EXPECT_EQ(buffer, content) << org;
        // Ten exchanges at most for 512 bytes shows that many READ frames share each USB exchange.
        EXPECT_LE(device_->Exchanges(), 10u) << org;
        // There is one READ per word: 512 frames at x8 and 256 at x16.
        EXPECT_EQ(Chip().Frames().size(), 512u / (org / 8)) << "one READ per word";

        // A range that starts inside the part.
        std::vector<uint8_t> part(6);
        // Reading from byte 100 checks that the start offset maps to the right word.
        ASSERT_TRUE(driver_->MicrowireRead(format, 100, 6, part.data()));
        EXPECT_TRUE(std::equal(part.begin(), part.end(), content.begin() + 100));
    }
}

TEST_F(MicrowireTest, AWriteIsWaitedOutOnDoAndNeedsEwen) {
    StartWith("93C46", 128, 16);
    const uint32_t format = 6 | Org16;
    // A WRITE before EWEN is ignored by the part, so no write cycle starts.
    ASSERT_TRUE(Command(format, Write, 3, 0x1234));
    EXPECT_TRUE(driver_->MicrowireWaitReady(50)) << "no write cycle runs: DO reads ready";
    // Word 3 at x16 occupies bytes 6 and 7, which still hold the erased value.
    EXPECT_EQ(Content()[6], 0xFF) << "write-disabled after power-up";

    ASSERT_TRUE(Command(format, Extended, Ewen << 4));
    ASSERT_TRUE(Command(format, Write, 3, 0x1234));
    const uint64_t start = device_->NowUs();
    EXPECT_TRUE(driver_->MicrowireWaitReady(50));
    // The fake clock must have advanced by at least the 5000 us write cycle before ready was seen.
    EXPECT_GE(device_->NowUs() - start, 5000u) << "ready only when the 5 ms write cycle has ended";
    // The low byte of the word sits at the lower address.
    EXPECT_EQ(Content()[6], 0x34);
    EXPECT_EQ(Content()[7], 0x12);
    uint8_t word[2] = {};
    ASSERT_TRUE(driver_->MicrowireTransfer(format, Read, 3, word));
    EXPECT_EQ(word[0], 0x34);
    EXPECT_EQ(word[1], 0x12);
    EXPECT_TRUE(ChipSelectLow());
}

TEST_F(MicrowireTest, APartThatStaysBusyEndsTheWaitAtItsBound) {
    StartWith("93C46", 128, 8, true);
    ASSERT_TRUE(Command(7, Extended, Ewen << 5));
    ASSERT_TRUE(Command(7, Extended, Eral << 5));
    const uint64_t start = device_->NowUs();
    // ERAL never completes on a stuck part, so the wait gives up at its 50 ms bound. The lines
    // below check that it took at least 50 ms and less than 60 ms of fake time.
    EXPECT_FALSE(driver_->MicrowireWaitReady(50));
    const uint64_t waited = device_->NowUs() - start;
    EXPECT_GE(waited, 50000u);
    EXPECT_LT(waited, 60000u);
    EXPECT_TRUE(ChipSelectLow());
}

TEST_F(MicrowireTest, RefusesFormatsAndRangesNoPartHas) {
    StartWith("93C46", 128, 16);
    uint8_t buffer[128] = {};
    // Every call here must be refused before anything reaches the part. The address width must not
    // be 1 or 17, the format may carry no unknown bits, the opcode must fit two bits, the address
    // must fit the width and a write needs a buffer. At x16 a read must start and end on word
    // boundaries and stay within the 128 bytes.
    EXPECT_FALSE(driver_->MicrowireTransfer(1, Read, 0, buffer)) << "one address bit";
    EXPECT_FALSE(driver_->MicrowireTransfer(17, Read, 0, buffer)) << "seventeen";
    EXPECT_FALSE(driver_->MicrowireTransfer(6 | 0x200, Read, 0, buffer)) << "unknown format bit";
    EXPECT_FALSE(driver_->MicrowireTransfer(6, 4, 0, buffer)) << "no such opcode";
    EXPECT_FALSE(driver_->MicrowireTransfer(6, Read, 64, buffer)) << "address beyond six bits";
    EXPECT_FALSE(driver_->MicrowireTransfer(6, Write, 0, nullptr));
    EXPECT_FALSE(driver_->MicrowireRead(6 | Org16, 1, 2, buffer)) << "half a word";
    EXPECT_FALSE(driver_->MicrowireRead(6 | Org16, 0, 3, buffer));
    EXPECT_FALSE(driver_->MicrowireRead(6 | Org16, 0, 130, buffer)) << "past the last word";
    EXPECT_TRUE(Chip().Frames().empty()) << "nothing reached the part";
}

TEST_F(MicrowireTest, ALostAnswerFailsTheReadAndLeavesTheBufferAlone) {
    StartWith("93C66", 512, 8);
    std::vector<uint8_t> buffer(512, 0x5A);
    // The fake answers three times and then goes silent.
    device_->StopAnsweringAfter(3);
    EXPECT_FALSE(driver_->MicrowireRead(9, 0, 512, buffer.data()));
    // A failed read leaves the caller's buffer as it was.
    EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0x5A));
    device_->Resume();
    // After Resume the whole read comes back correct, so the unanswered exchange does not shift
    // later answers.
    EXPECT_TRUE(driver_->MicrowireRead(9, 0, 512, buffer.data())) << "the stale answers are drained";
    EXPECT_EQ(buffer, Content());
}

} // namespace
