/*
 * Runs the USB driver's 24-series EEPROM calls against a fake CH341A with an I2C EEPROM behind it,
 * and checks the stored bytes, the transaction log, the device bytes, the page writes, busy
 * polling and time bounds. Every test calls StartWith or Start before it touches driver_. FillChip
 * and ChipContent reach the chip's storage directly, without bus traffic, so the expected data is
 * set and checked independently of the driver and the log holds only the driver's own
 * transactions. Failure cases check both the result and how little traffic or simulated time they
 * cost.
 */
#include "FakeDeviceFixture.h"

#include <algorithm>

namespace {

// Model numbers as the driver takes them; a part holds 128 << model bytes, so 1 is 256 bytes, 4 is
// 2 KiB, 8 is 32 KiB and 10 is 128 KiB.
enum : uint32_t { M24C02 = 1, M24C16 = 4, M24C256 = 8, M24C1024 = 10 };

class EepromTest : public FakeDeviceTest {
protected:
    // With present false the socket stays empty and nothing answers the device byte.
    void StartWith(uint32_t model, uint32_t writeCycleMs = 5, bool present = true) {
        TFakeConfig config;
        config.eeprom.model = model;
        config.eeprom.writeCycleMs = writeCycleMs;
        config.eepromPresent = present;
        Start(config);
    }

    // The pattern is seeded from the address, so different ranges get different bytes. Because
    // this writes no bus transaction, the test at 606 can demand exactly two.
    std::vector<uint8_t> FillChip(uint32_t address, std::size_t length) {
        std::vector<uint8_t> content = Pattern(length, address + 7);
        device_->I2c().Chip().WriteContent(address, static_cast<uint32_t>(length), content.data());
        return content;
    }

    std::vector<uint8_t> ChipContent(uint32_t address, std::size_t length) {
        std::vector<uint8_t> content(length);
        device_->I2c().Chip().ReadContent(address, static_cast<uint32_t>(length), content.data());
        return content;
    }

    // The device bytes of the acknowledged transactions that wrote a word address.
    std::vector<uint8_t> AddressingDeviceBytes() const {
        // Keeps write-direction transactions (R/W bit clear) that carried bytes; read transactions
        // are skipped.
        std::vector<uint8_t> devices;
        for (const TI2cTransaction& t : device_->I2c().Transactions())
            if ((t.device & 1) == 0 && !t.written.empty())
                devices.push_back(t.device);
        return devices;
    }
};

// Block bits go into the device byte. For the 24C16, 0x5A3 gives 0xA0 | 5 << 1 = 0xAA with word
// address 0xA3. For the 24C1024, 0x1ABCD puts A16 at bit 1, giving 0xA2, followed by two
// word-address bytes 0xAB, 0xCD.
TEST_F(EepromTest, AddressWidthAndBlockBitsFollowTheModel) {
    struct TCase {
        uint32_t model;
        uint32_t address;
        uint8_t device;
        std::vector<uint8_t> word;
    };
    const TCase cases[] = {
        {M24C02, 0x35, 0xA0, {0x35}},
        {M24C16, 0x5A3, 0xAA, {0xA3}},
        {M24C256, 0x7ABC, 0xA0, {0x7A, 0xBC}},
        {M24C1024, 0x1ABCD, 0xA2, {0xAB, 0xCD}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.model);
        StartWith(c.model);
        const std::vector<uint8_t> content = FillChip(c.address, 6);
        std::vector<uint8_t> read(6);
        ASSERT_TRUE(driver_->ReadEeprom(c.model, c.address, 6, read.data()));
        EXPECT_EQ(read, content);

        const auto& transactions = device_->I2c().Transactions();
        // A random read: a write carrying the word address, then a 6-byte read on the same device
        // byte with bit 0 set.
        ASSERT_EQ(transactions.size(), 2u);
        EXPECT_EQ(transactions[0].device, c.device);
        EXPECT_EQ(transactions[0].written, c.word);
        EXPECT_EQ(transactions[1].device, c.device | 1);
        EXPECT_EQ(transactions[1].read, 6u);

        // Written back through the same addressing, the bytes land where they were read from.
        const std::vector<uint8_t> fresh = Pattern(6, c.model);
        ASSERT_TRUE(driver_->WriteEeprom(c.model, c.address, 6, fresh.data()));
        EXPECT_EQ(ChipContent(c.address, 6), fresh);
    }
}

// Each case pairs the chip's A16 layout with the one the driver is told to use. When they differ,
// the upper-half read must fail because the chip does not answer that device byte. The last device
// byte, with R/W masked, shows the driver's own layout either way: 0xA2 for A16 at bit 1, 0xA8 for
// bit 3.
TEST_F(EepromTest, The128KiBFamiliesPutAddressBit16WhereTheirDatasheetsSay) {
    using enum TEepromAddressing;
    struct TCase {
        TEepromAddressing part;   // the chip in the socket
        TEepromAddressing driver; // what the driver is told
        bool reaches;             // the upper 64 KiB answer
        uint8_t device;           // device byte of the upper half
    };
    const TCase cases[] = {
        {Standard, Standard, true, 0xA2},   {Block1025, Block1025, true, 0xA8},
        {Block1026, Block1026, true, 0xA2}, {Block1025, Standard, false, 0xA2},
        {Standard, Block1025, false, 0xA8},
    };
    for (const TCase& c : cases) {
        // Packs both enum values into one number for the trace, part times ten plus driver.
        SCOPED_TRACE(static_cast<int>(c.part) * 10 + static_cast<int>(c.driver));
        TFakeConfig config;
        config.eeprom.model = M24C1024;
        config.eepromAddressing = c.part;
        Start(config);
        const std::vector<uint8_t> low = FillChip(0x0F000, 4);
        const std::vector<uint8_t> high = FillChip(0x1F000, 4);
        std::vector<uint8_t> read(4);
        ASSERT_TRUE(driver_->ReadEeprom(M24C1024, 0x0F000, 4, read.data(), c.driver));
        EXPECT_EQ(read, low);
        EXPECT_EQ(driver_->ReadEeprom(M24C1024, 0x1F000, 4, read.data(), c.driver), c.reaches);
        if (c.reaches) {
            EXPECT_EQ(read, high);
        }
        EXPECT_EQ(device_->I2c().Transactions().back().device & 0xFE, c.device);
    }
    std::vector<uint8_t> read(4);
    // A family argument is refused for any model but 10.
    EXPECT_FALSE(driver_->ReadEeprom(M24C256, 0, 4, read.data(), Block1025)) << "only model 10 has families";

    // Model 13 through the ABI's plain calls: the 24xx1025 layout.
    TFakeConfig config;
    config.eeprom.model = M24C1024;
    config.eepromAddressing = Block1025;
    Start(config);
    const std::vector<uint8_t> fresh = Pattern(4, 13);
    ASSERT_TRUE(driver_->WriteEeprom(13, 0x1F000, 4, fresh.data()));
    EXPECT_EQ(device_->I2c().Transactions().back().device & 0xFE, 0xA8);
    EXPECT_EQ(ChipContent(0x1F000, 4), fresh);
    ASSERT_TRUE(driver_->ReadEeprom(13, 0x1F000, 4, read.data()));
    EXPECT_EQ(read, fresh);
    EXPECT_FALSE(driver_->ReadEeprom(14, 0, 4, read.data())) << "no model after 13";
}

// The range 0xF0 to 0x20F covers blocks 0, 1 and 2. The expected device bytes show block 1's 256
// bytes addressed in two transactions.
TEST_F(EepromTest, ReadsAcrossBlocksChangeTheDeviceByte) {
    StartWith(M24C16);
    const std::vector<uint8_t> content = FillChip(0xF0, 0x120);
    std::vector<uint8_t> read(0x120);
    ASSERT_TRUE(driver_->ReadEeprom(M24C16, 0xF0, 0x120, read.data()));
    EXPECT_EQ(read, content);
    EXPECT_EQ(AddressingDeviceBytes(), (std::vector<uint8_t>{0xA0, 0xA2, 0xA2, 0xA4}));
}

TEST_F(EepromTest, WholeChipReadsBackWhatIsStored) {
    // Models 0, 1, 3 and 6 are 128, 256, 1024 and 8192 bytes.
    for (const uint32_t model : {0u, 1u, 3u, 6u}) {
        SCOPED_TRACE(model);
        StartWith(model);
        const uint32_t size = 128u << model;
        const std::vector<uint8_t> content = FillChip(0, size);
        std::vector<uint8_t> read(size);
        ASSERT_TRUE(driver_->ReadEeprom(model, 0, size, read.data()));
        EXPECT_EQ(read, content);
    }
}

TEST_F(EepromTest, WritesNeverCrossAPage) {
    struct TCase {
        uint32_t model;
        uint32_t address;
        uint32_t length;
    };
    for (const TCase& c : {TCase{M24C02, 0x0C, 40}, TCase{M24C16, 0xF8, 0x30}, TCase{M24C256, 0x7FC5, 0x3B},
                           TCase{M24C1024, 0xFFF3, 0x25}}) {
        SCOPED_TRACE(c.model);
        StartWith(c.model);
        const std::vector<uint8_t> data = Pattern(c.length, c.address);
        ASSERT_TRUE(driver_->WriteEeprom(c.model, c.address, c.length, data.data()));
        EXPECT_EQ(ChipContent(c.address, c.length), data);
        // A page write that wrapped would land below the start address, so the three bytes just
        // before it must still read 0xFF.
        EXPECT_EQ(ChipContent(c.address - 3, 3), std::vector<uint8_t>(3, 0xFF)) << "nothing wrapped around";

        // Every page write must fit between its offset in the page and the page end, and the
        // lengths must add up to exactly the call's length.
        const uint32_t page = device_->I2c().PageSize();
        uint32_t total = 0;
        for (const TEepromPageWrite& write : device_->I2c().PageWrites()) {
            EXPECT_LE(write.address % page + write.length, page) << write.address;
            total += write.length;
        }
        EXPECT_EQ(total, c.length);
    }
}

TEST_F(EepromTest, WholeChipsWriteInTheSmallestPageOfTheirSize) {
    // Each part carries the smallest page any part of its size has in the chip table; the driver's
    // pages must fit it exactly, or writes would wrap round inside the chip. As many page writes as
    // pages, so the writes are no smaller than needed either.
    for (const TModelPage& c : SmallestPages) {
        SCOPED_TRACE(c.model);
        TFakeConfig config;
        config.eeprom.model = c.model;
        config.eeprom.page = c.page;
        Start(config);
        const uint32_t size = 128u << c.model;
        const std::vector<uint8_t> data = Pattern(size, c.model);
        ASSERT_TRUE(driver_->WriteEeprom(c.model, 0, size, data.data()));
        EXPECT_TRUE(ChipContent(0, size) == data);
        // Exactly one write per page; a smaller split would give more writes, and a larger one
        // would have wrapped.
        EXPECT_EQ(device_->I2c().PageWrites().size(), size / c.page);
    }
}

TEST_F(EepromTest, EachPageWriteWaitsForTheWriteCycle) {
    StartWith(M24C02, 5);
    const std::vector<uint8_t> data = Pattern(32, 1);
    ASSERT_TRUE(driver_->WriteEeprom(M24C02, 0x40, 32, data.data()));
    EXPECT_EQ(ChipContent(0x40, 32), data);
    // 32 bytes at 0x40 go out as four page writes. Each of them meets at least one busy refusal
    // while the 5 ms cycle runs, which proves the driver polled.
    EXPECT_EQ(device_->I2c().PageWrites().size(), 4u);
    EXPECT_GE(device_->I2c().BusyRefusals(), 4u) << "the chip was polled while busy after every page";

    // The call returns only once the chip takes commands again.
    std::vector<uint8_t> read(32);
    ASSERT_TRUE(driver_->ReadEeprom(M24C02, 0x40, 32, read.data()));
    EXPECT_EQ(read, data);
}

// A 1000 ms write cycle never ends within the driver's polling bound. The call fails in under 40
// ms of simulated time and never sends a second page.
TEST_F(EepromTest, AWriteCycleThatNeverEndsFailsWithinTheBound) {
    StartWith(M24C02, 1000);
    const std::vector<uint8_t> data = Pattern(16, 2);
    const uint64_t before = device_->NowUs();
    EXPECT_FALSE(driver_->WriteEeprom(M24C02, 0, 16, data.data()));
    EXPECT_EQ(device_->I2c().PageWrites().size(), 1u) << "no second page after the first timed out";
    EXPECT_LT(device_->NowUs() - before, 40000u);
}

TEST_F(EepromTest, AnEmptySocketFails) {
    StartWith(M24C02, 5, false);
    std::vector<uint8_t> buffer(16, 0x11);
    EXPECT_FALSE(driver_->ReadEeprom(M24C02, 0, 16, buffer.data()));
    EXPECT_FALSE(driver_->WriteEeprom(M24C02, 0, 16, buffer.data()));
}

TEST_F(EepromTest, AChipOfASmallerModelDoesNotAnswerAddressesBeyondIt) {
    StartWith(M24C02);
    std::vector<uint8_t> buffer(16);
    // A 24C16's block bits look like address pins to a 24C02 wired with its pins low.
    EXPECT_FALSE(driver_->ReadEeprom(M24C16, 0x300, 16, buffer.data()));
    // 0x30 lies in block 0, so the device byte is 0xA0, which matches a 24C02 with its pins low.
    EXPECT_TRUE(driver_->ReadEeprom(M24C16, 0x30, 16, buffer.data()));
}

TEST_F(EepromTest, CallsOutsideTheChipAreRefusedWithoutBusTraffic) {
    StartWith(M24C02);
    std::vector<uint8_t> buffer(300);
    // Each call is refused before any USB exchange: 257 bytes on a 256-byte part, a range whose
    // end passes 2^32, a write ending at 257, model 14, and a null buffer. A zero-length call at
    // the end address 256 succeeds with nothing to do.
    EXPECT_FALSE(driver_->ReadEeprom(M24C02, 0, 257, buffer.data()));
    EXPECT_FALSE(driver_->ReadEeprom(M24C02, 0xFFFFFFF0u, 32, buffer.data()));
    EXPECT_FALSE(driver_->WriteEeprom(M24C02, 250, 7, buffer.data()));
    EXPECT_FALSE(driver_->ReadEeprom(14, 0, 1, buffer.data()));
    EXPECT_FALSE(driver_->ReadEeprom(M24C02, 0, 1, nullptr));
    EXPECT_TRUE(driver_->ReadEeprom(M24C02, 256, 0, buffer.data()));
    EXPECT_EQ(device_->Exchanges(), 0u);
}

TEST_F(EepromTest, ADeviceThatStopsAnsweringFailsWithinTheTimeOut) {
    StartWith(M24C256);
    // Once the fake stops answering, the read must fail within 1.1 s of simulated time. After
    // Resume, a new read on the same driver must succeed.
    device_->StopAnsweringAfter(2);
    std::vector<uint8_t> buffer(1024);
    const uint64_t before = device_->NowUs();
    EXPECT_FALSE(driver_->ReadEeprom(M24C256, 0, 1024, buffer.data()));
    EXPECT_LE(device_->NowUs() - before, 1100000u);

    device_->Resume();
    const std::vector<uint8_t> content = FillChip(0x100, 200);
    std::vector<uint8_t> read(200);
    ASSERT_TRUE(driver_->ReadEeprom(M24C256, 0x100, 200, read.data()));
    EXPECT_EQ(read, content);
}

TEST_F(EepromTest, AShortAnswerPacketFailsTheRead) {
    StartWith(M24C256);
    // A short answer packet must fail the read instead of returning partial data.
    device_->ShortenPacket(1, 4);
    std::vector<uint8_t> buffer(128);
    EXPECT_FALSE(driver_->ReadEeprom(M24C256, 0, 128, buffer.data()));
}

} // namespace
