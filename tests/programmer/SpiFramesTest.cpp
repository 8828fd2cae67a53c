#include "FakeDriverFixture.h"
#include "SpiCommandTable.h"

#include <numeric>

namespace {

using Bytes = std::vector<uint8_t>;

class SpiFramesTest : public FakeDriverFixture {
protected:
    const TDriverApi& Api() { return Library.Api(); }

    // The chip answers byte i of every frame with (i + Seed) & 0xFF.
    void AnswerWithPositions(uint8_t Seed) {
        Driver->Responder = [Seed](uint32_t length, uint8_t* buffer) {
            for (uint32_t i = 0; i < length; ++i)
                buffer[i] = static_cast<uint8_t>(i + Seed);
        };
    }
    // Status answers in turn; the last one repeats.
    void AnswerStatus(Bytes Statuses) {
        auto next = std::make_shared<size_t>(0);
        Driver->Responder = [Statuses, next](uint32_t length, uint8_t* buffer) {
            if (length == 3) {
                const uint8_t status = Statuses[std::min(*next, Statuses.size() - 1)];
                ++*next;
                buffer[1] = buffer[2] = status;
            }
        };
    }
};

TEST_F(SpiFramesTest, ShortFramesAreByteExact) {
    std::array<uint8_t, 4097> buffer{};
    buffer.fill(0xEE);
    SpiSendCommand(Api(), 0, buffer, 0x06);
    buffer.fill(0xEE);
    SpiReadStatus(Api(), 0, buffer, 0x05);
    SpiWriteStatus(Api(), 0, 0x1C, buffer, 0x01);
    SpiAddressCommand(Api(), 0, 0x123456, buffer, 0x20);
    buffer.fill(0xEE);
    SpiReadId(Api(), 0, buffer, 0x9F);
    buffer.fill(0xEE);
    SpiReadManufacturerDevice(Api(), 0, buffer, 0x90);

    const std::vector<Bytes> expected{
        {0x06},
        {0x05, 0xEE, 0xEE},
        {0x01, 0x1C},
        {0x20, 0x12, 0x34, 0x56},
        {0x9F, 0xEE, 0xEE, 0xEE},
        {0x90, 0x00, 0x00, 0x00, 0xEE, 0xEE},
    };
    EXPECT_EQ(Frames(), expected);
    for (const auto& call : Driver->Calls) {
        EXPECT_EQ(call.Arg1, SpiChipSelect);
        EXPECT_EQ(call.Index, 0u);
    }
}

TEST_F(SpiFramesTest, AnswersMoveToTheBufferStart) {
    std::array<uint8_t, 4097> buffer{};
    AnswerWithPositions(0x40);
    SpiReadStatus(Api(), 0, buffer, 0x05);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{0x41, 0x42}));
    SpiReadId(Api(), 0, buffer, 0x9F);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{0x41, 0x42, 0x43}));
    SpiReadManufacturerDevice(Api(), 0, buffer, 0x90);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{0x44, 0x45}));
}

TEST_F(SpiFramesTest, ReadOfTheLargestChunkFitsOneTransfer) {
    std::array<uint8_t, 4097> buffer{};
    AnswerWithPositions(0);
    SpiRead(Api(), 0, 0x0ABCDE, 3932, buffer, 0x03);
    ASSERT_EQ(Frames().size(), 1u);
    const Bytes frame = Frames()[0];
    ASSERT_EQ(frame.size(), 3936u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x03, 0x0A, 0xBC, 0xDE}));
    EXPECT_TRUE(std::all_of(frame.begin() + 4, frame.end(), [](uint8_t b) { return b == 0xFF; }));
    for (int i = 0; i < 3932; ++i)
        ASSERT_EQ(buffer[i], static_cast<uint8_t>(i + 4)) << i;
}

TEST_F(SpiFramesTest, FastReadSendsADummyByte) {
    std::array<uint8_t, 4097> buffer{};
    AnswerWithPositions(0);
    SpiFastRead(Api(), 0, 0x000100, 3932, buffer, 0x0B);
    const Bytes frame = Frames().at(0);
    ASSERT_EQ(frame.size(), 3937u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x0B, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_TRUE(std::all_of(frame.begin() + 5, frame.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[3931], static_cast<uint8_t>(3936));
}

TEST_F(SpiFramesTest, AddressesGoOutMostSignificantFirstAndWrapAt16MiB) {
    std::array<uint8_t, 4097> buffer{};
    const std::pair<uint32_t, Bytes> cases[] = {
        {0x000000, {0x00, 0x00, 0x00}},
        {0xFFFFFF, {0xFF, 0xFF, 0xFF}},
        {0x1000001, {0x00, 0x00, 0x01}},
        {0x7F0102, {0x7F, 0x01, 0x02}},
    };
    for (const auto& [address, bytes] : cases) {
        Driver->Calls.clear();
        SpiRead(Api(), 0, address, 1, buffer, 0x03);
        const Bytes frame = Frames().at(0);
        EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 4), bytes) << std::hex << address;
    }
}

TEST_F(SpiFramesTest, FramesThatDoNotFitAreNotSent) {
    std::array<uint8_t, 4097> buffer{};
    std::array<uint8_t, 2> tiny{};
    EXPECT_EQ(SpiRead(Api(), 0, 0, 4094, buffer, 0x03), 0); // beyond the buffer
    EXPECT_EQ(SpiRead(Api(), 0, 0, 3934, buffer, 0x03), 0); // beyond the largest transfer
    EXPECT_EQ(SpiFastRead(Api(), 0, 0, 3933, buffer, 0x0B), 0);
    EXPECT_EQ(SpiReadId(Api(), 0, tiny, 0x9F), 0);
    EXPECT_TRUE(Frames().empty());
    EXPECT_NE(SpiFastRead(Api(), 0, 0, 3932, buffer, 0x0B), 0);
}

TEST_F(SpiFramesTest, FourByteFramesCarryTheWholeAddress) {
    std::array<uint8_t, 4097> buffer{};
    const std::array<uint8_t, 2> data{0xA5, 0x5A};
    // Across the 16 MiB boundary, up to the last byte of a 256 MiB chip.
    SpiAddressCommand4(Api(), 0, 0x00FFFFFF, buffer, 0x21);
    SpiAddressCommand4(Api(), 0, 0x01000000, buffer, 0xDC);
    SpiRead4(Api(), 0, 0x0FFFFFFF, 1, buffer, 0x13);
    SpiFastRead4(Api(), 0, 0x01234567, 2, buffer, 0x0C);
    SpiPageProgram4(Api(), 0, 0x0FFFFFFE, 2, data, 0x12);
    SpiPageProgram4(Api(), 0, 0x01000000, 1, data, 0x02);

    const std::vector<Bytes> expected{
        {0x21, 0x00, 0xFF, 0xFF, 0xFF},
        {0xDC, 0x01, 0x00, 0x00, 0x00},
        {0x13, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x0C, 0x01, 0x23, 0x45, 0x67, 0x00, 0xFF, 0xFF},
        {0x12, 0x0F, 0xFF, 0xFF, 0xFE, 0xA5, 0x5A},
        {0x02, 0x01, 0x00, 0x00, 0x00, 0xA5},
    };
    EXPECT_EQ(Frames(), expected);
}

TEST_F(SpiFramesTest, FourByteReadsFitOneTransferAtTheirChunk) {
    std::array<uint8_t, 4097> buffer{};
    AnswerWithPositions(0);
    // 3931 bytes after a 6-byte fast-read header is the largest transfer exactly.
    EXPECT_NE(SpiFastRead4(Api(), 0, 0x01000000, 3931, buffer, 0x0C), 0);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0].size(), 3937u);
    EXPECT_EQ(buffer[0], 6) << "the answer starts after the header and the dummy byte";
    EXPECT_EQ(buffer[3930], static_cast<uint8_t>(3936));
    EXPECT_EQ(SpiFastRead4(Api(), 0, 0, 3932, buffer, 0x0C), 0);
    EXPECT_EQ(SpiRead4(Api(), 0, 0, 3933, buffer, 0x13), 0);
    const std::vector<uint8_t> page(3933, 0x00);
    EXPECT_EQ(SpiPageProgram4(Api(), 0, 0, 3933, page, 0x12), SpiProgramRejected);
    EXPECT_EQ(SpiPageProgram4(Api(), 0, 0, 3, std::span<const uint8_t>(page).first(2), 0x12),
              SpiProgramRejected);
    EXPECT_EQ(Frames().size(), 1u) << "frames that do not fit went out";
}

TEST_F(SpiFramesTest, WaitReadyStopsAtTheFirstClearBusyBit) {
    AnswerStatus({0x03, 0x01, 0x02});
    EXPECT_TRUE(SpiWaitReady(Api(), 0, 0x05));
    EXPECT_EQ(Frames().size(), 3u);
    EXPECT_EQ(Frames()[0], (Bytes{0x05, 0x00, 0x00}));
}

TEST_F(SpiFramesTest, WaitReadyGivesUpAfter3000BusyReads) {
    AnswerStatus({0x01});
    EXPECT_FALSE(SpiWaitReady(Api(), 0, 0xD7));
    EXPECT_EQ(Frames().size(), 3000u);
    EXPECT_EQ(Frames().back()[0], 0xD7);

    Driver->Calls.clear();
    Bytes lastChance(2999, 0x01);
    lastChance.push_back(0x00);
    AnswerStatus(lastChance);
    EXPECT_TRUE(SpiWaitReady(Api(), 0, 0x05));
    EXPECT_EQ(Frames().size(), 3000u);
}

TEST_F(SpiFramesTest, PageProgramIsOneFrameWhateverTheGroupSize) {
    Bytes data(256);
    std::iota(data.begin(), data.end(), 0);
    for (uint8_t group : {0, 2, 7}) {
        Driver->Calls.clear();
        SpiProgram(Api(), 0, 0x012300, 256, data, 0x02, group);
        ASSERT_EQ(Frames().size(), 1u);
        const Bytes frame = Frames()[0];
        ASSERT_EQ(frame.size(), 260u);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x02, 0x01, 0x23, 0x00}));
        EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), data);
    }
}

TEST_F(SpiFramesTest, AutoAddressIncrementSendsTheAddressOnce) {
    Bytes data(257, 0xEE); // one byte more than is asked for: it must stay unsent
    std::iota(data.begin(), data.begin() + 256, 0);
    AnswerStatus({0x42});
    EXPECT_GE(SpiProgram(Api(), 0, 0x000100, 256, data, 0xAD, 2), 0);

    // First command with the address, then per group: 0x06, the command with two bytes, a status read.
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 2u + 127u * 3u);
    EXPECT_EQ(frames[0], (Bytes{0xAD, 0x00, 0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(frames[1], (Bytes{0x05, 0x00, 0x00}));
    for (int group = 1; group < 128; ++group) {
        const size_t at = 2 + (group - 1) * 3;
        EXPECT_EQ(frames[at], (Bytes{0x06}));
        EXPECT_EQ(frames[at + 1],
                  (Bytes{0xAD, static_cast<uint8_t>(2 * group), static_cast<uint8_t>(2 * group + 1)}));
        EXPECT_EQ(frames[at + 2][0], 0x05);
    }
}

TEST_F(SpiFramesTest, AutoAddressIncrementSendsOnlyWhatRemainsInTheLastGroup) {
    const Bytes data{1, 2, 3, 4, 5};
    AnswerStatus({0x42});
    SpiProgram(Api(), 0, 0, 5, data, 0xAD, 2);
    const std::vector<Bytes> expected{{0xAD, 0, 0, 0, 1, 2}, {0x05, 0, 0}, {0x06},    {0xAD, 3, 4},
                                      {0x05, 0, 0},          {0x06},       {0xAD, 5}, {0x05, 0, 0}};
    EXPECT_EQ(Frames(), expected);
}

TEST_F(SpiFramesTest, AutoAddressIncrementWaitsForBothStatusBits) {
    const Bytes data{1, 2};
    AnswerStatus({0x03, 0x40, 0x02, 0x43});
    EXPECT_GE(SpiProgram(Api(), 0, 0, 2, data, 0xAF, 1), 0);
    // Command, four status reads for byte 0; write enable, command, one read (0x43 repeats) for byte 1.
    EXPECT_EQ(Frames().size(), 1u + 4u + 3u);
}

TEST_F(SpiFramesTest, AutoAddressIncrementGivesUpOnAChipThatNeverGetsReady) {
    const Bytes data(8, 0);
    AnswerStatus({0x02});
    EXPECT_EQ(SpiProgram(Api(), 0, 0, 8, data, 0xAF, 1), SpiProgramTimedOut);
    EXPECT_EQ(Frames().size(), 1u + 3000u) << "went on programming after the time-out";
}

TEST_F(SpiFramesTest, BadProgramArgumentsSendNothing) {
    const Bytes data(16, 0);
    EXPECT_EQ(SpiProgram(Api(), 0, 0, 16, data, 0xAD, 0), SpiProgramRejected);
    EXPECT_EQ(SpiProgram(Api(), 0, 0, 17, data, 0x02, 0), SpiProgramRejected);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(SpiFramesTest, TheCommandTableCallsEachSlotsFrame) {
    std::array<uint8_t, 4097> buffer{};
    AnswerStatus({0x00});
    SpiCommandTable.Opcode(spiWriteStatusAlone)(Api(), 0, buffer, 0x01);
    SpiCommandTable.Opcode(spiWriteEnable)(Api(), 0, buffer, 0x06);
    SpiCommandTable.Opcode(spiWriteDisable)(Api(), 0, buffer, 0x04);
    SpiCommandTable.WriteStatus(spiWriteStatus)(Api(), 0, 0x00, buffer, 0x01);
    EXPECT_TRUE(SpiCommandTable.WaitReady(spiWaitReady)(Api(), 0, 0x05));
    SpiCommandTable.Opcode(spiChipErase)(Api(), 0, buffer, 0xC7);
    SpiCommandTable.Read(spiRead)(Api(), 0, 0x10, 2, buffer, 0x03);
    SpiCommandTable.Read(spiFastRead)(Api(), 0, 0x10, 2, buffer, 0x0B);
    SpiCommandTable.Opcode(spiReadId)(Api(), 0, buffer, 0x9F);
    buffer.fill(0);
    SpiCommandTable.Opcode(spiReadManufacturerDevice)(Api(), 0, buffer, 0x90);
    const Bytes page(4, 0xA5);
    SpiCommandTable.Program(spiProgram)(Api(), 0, 0x200, 4, page, 0x02, 0);

    const std::vector<Bytes> expected{
        {0x01},
        {0x06},
        {0x04},
        {0x01, 0x00},
        {0x05, 0x00, 0x00},
        {0xC7},
        {0x03, 0x00, 0x00, 0x10, 0xFF, 0xFF},
        {0x0B, 0x00, 0x00, 0x10, 0x00, 0xFF, 0xFF},
        {0x9F, 0xFF, 0x00, 0x10},
        {0x90, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0x00, 0x02, 0x00, 0xA5, 0xA5, 0xA5, 0xA5},
    };
    EXPECT_EQ(Frames(), expected);
    EXPECT_THROW((void)SpiCommandTable.Read(spiWriteEnable), std::bad_variant_access);
}

} // namespace
