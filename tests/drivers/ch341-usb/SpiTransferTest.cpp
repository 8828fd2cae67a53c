/*
 * Exercises the driver's SPI transfer against the fake CH341A fixture. Each test passes
 * SpiTransfer a buffer that is sent out and then overwritten in place with what came back. It then
 * checks that buffer together with the fake device's log of chip-select frames, segments, write
 * sizes and exchanges. Two helpers build read commands and seed the fake flash with a pattern, so
 * read-back data can be compared at a fixed offset past the command bytes. The failure cases check
 * that a refused or broken transfer leaves the caller's buffer as it was and that a later transfer
 * still works.
 */
#include "Ch341Wire.h"
#include "FakeDeviceFixture.h"
#include "SpiFrame.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t ReadJedecId = 0x9F;
constexpr uint8_t ReadData = 0x03;
constexpr uint8_t FastRead = 0x0B;

class SpiTransferTest : public FakeDeviceTest {
protected:
    // A read command of `length` bytes in all, at `address`; returns what the driver left in the buffer.
    std::vector<uint8_t> ReadFrame(uint32_t address, std::size_t length, bool* ok = nullptr) {
        // The buffer is the command and the room for the answer at once: bytes 0 to 3 are the
        // opcode and a big-endian 24-bit address, and the rest is 0xFF, so flash data lands from
        // index 4 on. For example, address 0x12345 gives 03 01 23 45.
        std::vector<uint8_t> frame(length, 0xFF);
        frame[0] = ReadData;
        frame[1] = static_cast<uint8_t>(address >> 16);
        frame[2] = static_cast<uint8_t>(address >> 8);
        frame[3] = static_cast<uint8_t>(address);
        const bool result = driver_->SpiTransfer(ChipSelect0, static_cast<uint32_t>(length), frame.data());
        if (ok != nullptr)
            *ok = result;
        return frame;
    }

    // Returns the pattern it wrote so the caller can compare it with what a read hands back.
    std::vector<uint8_t> FillFlash(uint32_t address, std::size_t length) {
        std::vector<uint8_t> content = Pattern(length, address);
        device_->Flash().WriteContent(address, static_cast<uint32_t>(length), content.data());
        return content;
    }
};

// In the default mode the driver mirrors every byte both ways. The caller writes 0x9F as it is,
// gets 0xFF for the byte clocked out with the opcode, and gets the three ID bytes after it.
TEST_F(SpiTransferTest, MsbFirstModeReversesEveryByteOutAndIn) {
    std::array<uint8_t, 4> id{ReadJedecId, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xEF, 0x40, 0x17}));
}

TEST_F(SpiTransferTest, WithoutMsbFirstTheBytesTravelAsTheHardwareShiftsThem) {
    // Mode 0x01 turns the mirroring off, so the caller must mirror the bytes in both directions.
    ASSERT_TRUE(driver_->SetStreamMode(0x01));
    // The opcode only reaches the flash when the caller mirrors it; the answer comes back mirrored.
    std::array<uint8_t, 4> id{ch341::ReverseBits(ReadJedecId), 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, ch341::ReverseBits(0xEF), ch341::ReverseBits(0x40),
                                          ch341::ReverseBits(0x17)}));

    // Sent unmirrored, 0x9F goes on the wire as 0xF9, so the flash answers nothing.
    std::array<uint8_t, 4> plain{ReadJedecId, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, plain.data()));
    EXPECT_EQ(plain, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF})) << "0xF9 is no command of the flash";
}

TEST_F(SpiTransferTest, EachCallIsOneChipSelectFrameOnCs0) {
    std::array<uint8_t, 1> writeEnable{0x06};
    std::array<uint8_t, 2> status{0x05, 0x00};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 1, writeEnable.data()));
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 2, status.data()));
    // The write-enable latch only shows if the first command ended with its own chip-select release.
    EXPECT_EQ(status[1] & 0x02, 0x02);
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 2, status.data()));

    const auto& frames = device_->SpiFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (const TFakeSpiFrame& frame : frames) {
        EXPECT_EQ(frame.lines, 0x01);
        EXPECT_EQ(frame.segments, 1u);
    }
    EXPECT_EQ(frames[0].bytes, 1u);
    EXPECT_EQ(frames[1].bytes, 2u);
}

TEST_F(SpiTransferTest, OtherChipSelectLinesAreDrivenButHaveNoFlash) {
    std::array<uint8_t, 4> id{ReadJedecId, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(0x81, 4, id.data()));
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(device_->SpiFrames().size(), 1u);
    EXPECT_EQ(device_->SpiFrames()[0].lines, 0x02);

    std::array<uint8_t, 1> byte{0x9F};
    // 0x83 is refused before anything is sent, so the opcode byte stays in the buffer.
    EXPECT_FALSE(driver_->SpiTransfer(0x83, 1, byte.data())) << "there is no fourth chip select";
    EXPECT_EQ(byte[0], 0x9F);
}

TEST_F(SpiTransferTest, LargestTransferIs127SegmentsInOneWriteAllAnsweredInPlace) {
    // FastRead takes five command bytes (opcode, three address bytes and a dummy), so 3932 = 3937
    // − 5 data bytes follow them.
    const std::vector<uint8_t> content = FillFlash(0x12345, 3932);
    std::vector<uint8_t> frame(3937, 0xFF);
    // Assigning the list shrinks the vector to five bytes, and the resize pads it back to 3937
    // with 0xFF.
    frame = {FastRead, 0x01, 0x23, 0x45, 0x00};
    frame.resize(3937, 0xFF);
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 3937, frame.data()));

    EXPECT_TRUE(std::equal(content.begin(), content.end(), frame.begin() + 5));
    ASSERT_EQ(device_->SpiFrames().size(), 1u);
    EXPECT_EQ(device_->SpiFrames()[0].segments, 127u);
    EXPECT_EQ(device_->SpiFrames()[0].bytes, 3937u);
    // The whole frame goes out in one OUT write of 4096 bytes, and all 127 IN transfers are queued
    // in the single exchange, one per segment.
    EXPECT_EQ(device_->LargestWrite(), 4096u);
    EXPECT_EQ(device_->LargestInBatch(), 127u) << "every answer has a transfer waiting for it";
    EXPECT_EQ(device_->Exchanges(), 1u);
}

TEST_F(SpiTransferTest, SegmentsFollowTheTransferLength) {
    struct TCase {
        std::size_t length;
        std::size_t segments;
    };
    // The table implies 31 data bytes per segment, so the count is length / 31 rounded up: 31 → 1,
    // 32 → 2, 62 → 2, 63 → 3, and 3936 → 127 because 126 × 31 = 3906.
    for (const TCase& c :
         {TCase{4, 1}, TCase{31, 1}, TCase{32, 2}, TCase{62, 2}, TCase{63, 3}, TCase{3936, 127}}) {
        SCOPED_TRACE(c.length);
        // Clearing the log leaves only this case's frame in SpiFrames.
        device_->ClearLog();
        const std::vector<uint8_t> content = FillFlash(0x1000, c.length - 4);
        const std::vector<uint8_t> frame = ReadFrame(0x1000, c.length);
        EXPECT_TRUE(std::equal(content.begin(), content.end(), frame.begin() + 4));
        ASSERT_EQ(device_->SpiFrames().size(), 1u);
        EXPECT_EQ(device_->SpiFrames()[0].segments, c.segments);
    }
}

TEST_F(SpiTransferTest, RefusedTransfersLeaveTheBufferAlone) {
    // 3938 is one byte past 127 × 31 = 3937, the longest transfer.
    std::vector<uint8_t> tooLong(3938, 0x5A);
    EXPECT_FALSE(driver_->SpiTransfer(ChipSelect0, 3938, tooLong.data()));
    EXPECT_TRUE(std::all_of(tooLong.begin(), tooLong.end(), [](uint8_t b) { return b == 0x5A; }));
    // A null buffer with a length is refused, while zero length with null is accepted as nothing
    // to do. None of the three calls reaches the device, so Exchanges stays 0.
    EXPECT_FALSE(driver_->SpiTransfer(ChipSelect0, 4, nullptr));
    EXPECT_TRUE(driver_->SpiTransfer(ChipSelect0, 0, nullptr));
    EXPECT_EQ(device_->Exchanges(), 0u);

    // After Close the transfer is refused and the opcode byte is kept.
    driver_->Close();
    std::array<uint8_t, 4> id{ReadJedecId, 0, 0, 0};
    EXPECT_FALSE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id[0], ReadJedecId);
}

TEST_F(SpiTransferTest, AShortAnswerPacketFailsTheTransfer) {
    FillFlash(0, 400);
    device_->ShortenPacket(5, 10);
    bool ok = true;
    const std::vector<uint8_t> frame = ReadFrame(0, 300, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::all_of(frame.begin() + 4, frame.end(), [](uint8_t b) { return b == 0xFF; }))
        << "a failed transfer hands back no half-received data";

    // The same read right after the failure succeeds, so the failed one left no answers behind to
    // confuse it.
    const std::vector<uint8_t> again = ReadFrame(0, 300, &ok);
    EXPECT_TRUE(ok);
}

TEST_F(SpiTransferTest, ADeviceThatStopsAnsweringFailsWithinTheTimeOut) {
    const std::vector<uint8_t> content = FillFlash(0x2000, 3933);
    // 3933 = 3937 − 4 data bytes. The bound of 1 100 000 µs is a 1 s time-out plus 0.1 s, measured
    // on the fake device's clock.
    device_->StopAnsweringAfter(3);
    const uint64_t before = device_->NowUs();
    bool ok = true;
    (void)ReadFrame(0x2000, 3937, &ok);
    EXPECT_FALSE(ok);
    const uint64_t spent = device_->NowUs() - before;
    EXPECT_LE(spent, 1100000u) << "one time-out of 1 s and the exchange itself";

    // The answers that were held back must not be taken for those of the next command.
    device_->Resume();
    const std::vector<uint8_t> frame = ReadFrame(0x2000, 3937, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), frame.begin() + 4));
}

TEST_F(SpiTransferTest, APulledCableFailsAtOnce) {
    // The failure must come within 50 ms of fake time instead of waiting out a time-out.
    device_->Unplug();
    const uint64_t before = device_->NowUs();
    bool ok = true;
    (void)ReadFrame(0, 100, &ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(device_->NowUs() - before, 50000u);
}

TEST_F(SpiTransferTest, TheChipStopsTakingDataWhileItsAnswersGoUnread) {
    // Four data segments but one IN transfer waiting: the chip keeps one answer and then refuses the
    // rest of the write, as a CH341A does, so sending ahead of the reads cannot work.
    const TSpiFrame frame(ChipSelect0, std::vector<uint8_t>(100, 0x00), true);
    std::array<uint8_t, 32> slot{};
    std::vector<TBulkTransfer> transfers{{TBulkTransfer::TDirection::In, slot.data(), slot.size(), 0},
                                         {TBulkTransfer::TDirection::Out,
                                          const_cast<uint8_t*>(frame.DataWrite().data()),
                                          frame.DataWrite().size(), 0}};
    // This calls the fake device's Exchange directly, without the driver, with a 100 ms time-out.
    EXPECT_FALSE(device_->Exchange(transfers, 100));
    EXPECT_LT(transfers[1].actual, transfers[1].length);
    EXPECT_GT(device_->Stalls(), 0u);

    // With an IN transfer waiting for each segment the same write goes through whole.
    Start({});
    const std::vector<uint8_t> content = FillFlash(0x4000, 1000);
    // 1004 bytes make 33 segments (32 × 31 = 992), each met by its own IN transfer.
    const std::vector<uint8_t> read = ReadFrame(0x4000, 1004);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), read.begin() + 4));
    EXPECT_EQ(device_->Stalls(), 0u);
}

TEST_F(SpiTransferTest, ClosingAfterAFailedTransferStillLetsGoOfThePins) {
    // The transfer fails with answers still waiting in the chip, which then takes no command.
    device_->StopAnsweringAfter(1);
    bool ok = true;
    (void)ReadFrame(0, 200, &ok);
    ASSERT_FALSE(ok);
    device_->Resume();
    driver_->Close();
    EXPECT_FALSE(device_->PinsDriven()) << "the unread answers were drained before the pins were released";
    EXPECT_EQ(device_->Stalls(), 0u);
}

TEST_F(SpiTransferTest, DualLaneModeIsRefused) {
    // Mode 0x85 is refused, and the mode set before it stays in force.
    EXPECT_FALSE(driver_->SetStreamMode(0x85));
    std::array<uint8_t, 4> id{ReadJedecId, 0, 0, 0};
    ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 4, id.data()));
    EXPECT_EQ(id[1], 0xEF) << "the earlier mode stays";
}

TEST_F(SpiTransferTest, StreamModeSetsTheI2cClock) {
    // Mode byte 0x82 leaves the fake chip at I2C mode 2 with its pins driven.
    ASSERT_TRUE(driver_->SetStreamMode(0x82));
    EXPECT_EQ(device_->I2cMode(), 2);
    EXPECT_TRUE(device_->PinsDriven());
}

// The fake device's flash is the emulated programmer's chip model: the WP# pin keeps the status
// registers when SRP0 is set, and SR2 and SR3 answer over the USB frames as they do there.
TEST_F(SpiTransferTest, TheWpPinAndTheStatusRegistersBehaveAsOnTheEmulatedChip) {
    for (bool pinHigh : {false, true}) {
        SCOPED_TRACE(pinHigh ? "WP# high" : "WP# low");
        TFakeConfig config;
        config.spi.sr2 = true;
        config.spi.sr3 = true;
        config.spi.status = 0x9C;
        config.spi.status3 = 0x60;
        config.spi.wpPin = pinHigh;
        Start(config);
        std::array<uint8_t, 1> writeEnable{0x06};
        // After write enable, 01 00 02 writes 0x00 to SR1 and 0x02 to SR2 in one command.
        std::array<uint8_t, 3> write{0x01, 0x00, 0x02};
        ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 1, writeEnable.data()));
        ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 3, write.data()));
        device_->Clock().SleepUs(20000); // the status write's busy time
        std::array<uint8_t, 2> sr1{0x05, 0}, sr2{0x35, 0}, sr3{0x15, 0};
        ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 2, sr1.data()));
        ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 2, sr2.data()));
        ASSERT_TRUE(driver_->SpiTransfer(ChipSelect0, 2, sr3.data()));
        // The mask 0xFC drops the two lowest bits, which include the write-enable latch 0x02. With
        // WP# high the write lands (0x00 and 0x02); with it low SR1 and SR2 keep 0x9C and 0x00.
        EXPECT_EQ(sr1[1] & 0xFC, pinHigh ? 0x00 : 0x9C);
        EXPECT_EQ(sr2[1], pinHigh ? 0x02 : 0x00);
        // SR3 is not part of the two-byte write, so it stays 0x60 whichever level the pin has.
        EXPECT_EQ(sr3[1], 0x60);
    }
}

} // namespace
