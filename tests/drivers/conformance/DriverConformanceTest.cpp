// The contract of DriverAbi.h, written once and held against every driver library: what the program
// relies on must not depend on which programmer is plugged in.
#include "DriverTarget.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// MsbFirst is the mode Start sets. LsbFirst is used only by the bit-order test.
constexpr uint32_t MsbFirst = 0x81;
constexpr uint32_t LsbFirst = 0x01;
constexpr uint32_t ChipSelect0 = 0x80;
// The device type passed to the EEPROM calls. Its size bounds the range checks in the tests below.
constexpr uint32_t Eeprom24C02 = 1;
constexpr uint32_t Eeprom24C02Size = 256;
// Expected answer to a 0x9F frame: 0xFF in the command byte's place, then the ID that both targets
// give back.
const std::vector<uint8_t> JedecAnswer{0xFF, 0xEF, 0x40, 0x17};

std::mutex eventsMutex;
// Filled by RecordEvent on whatever thread the driver calls it from, so every access goes through
// eventsMutex.
std::vector<uint32_t> events;

void RecordEvent(uint32_t event) {
    std::lock_guard lock(eventsMutex);
    events.push_back(event);
}

uint8_t Mirrored(uint8_t byte) {
    uint8_t mirrored = 0;
    for (int bit = 0; bit < 8; ++bit)
        mirrored |= static_cast<uint8_t>(((byte >> bit) & 1) << (7 - bit));
    return mirrored;
}

template <typename TFunction>
TFunction Entry(DriverExportByOrdinalFn exports, unsigned ordinal) {
    // An ordinal the library does not export gives nullptr, which the optional-entry tests check
    // for.
    return reinterpret_cast<TFunction>(exports(ordinal));
}

// Parameterised by a factory function for the target. The member initialisers below run for each
// test, after GetParam is available.
class DriverConformanceTest : public testing::TestWithParam<TDriverTarget* (*)()> {
protected:
    void SetUp() override {
        // Leftover events are drained, so each test sees only the events it causes.
        target.Reset();
        (void)TakeEvents();
    }

    void TearDown() override {
        // Cancels the notification routine and closes device 0, whatever state the test left it
        // in.
        registerNotify(0, "", nullptr);
        closeDevice(0);
    }

    std::vector<uint32_t> TakeEvents() {
        // FlushEvents first, so events the target still has pending reach RecordEvent before the
        // vector is swapped out.
        target.FlushEvents();
        std::lock_guard lock(eventsMutex);
        return std::exchange(events, {});
    }

    // Opens device 0 in the mode the program uses.
    void Start() {
        // openDevice fails with -1 and setStreamMode with 0. A failed ASSERT leaves only Start,
        // not the calling test.
        ASSERT_NE(openDevice(0), -1);
        ASSERT_NE(setStreamMode(0, MsbFirst), 0);
    }

    std::vector<uint8_t> ReadId(uint32_t length = 4) {
        // The frame is the command byte followed by zeros, and the transfer overwrites it in place
        // with what came back.
        std::vector<uint8_t> frame(length, 0);
        frame[0] = 0x9F;
        EXPECT_NE(spiTransfer(0, ChipSelect0, length, frame.data()), 0);
        return frame;
    }

    // Initialised in declaration order: the target first, then its exports, then each entry point.
    TDriverTarget& target = *GetParam()();
    DriverExportByOrdinalFn exports = target.Exports();
    DriverRegisterDeviceNotifyFn registerNotify =
        Entry<DriverRegisterDeviceNotifyFn>(exports, DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY);
    DriverOpenDeviceFn openDevice = Entry<DriverOpenDeviceFn>(exports, DRIVER_ORDINAL_OPEN_DEVICE);
    DriverCloseDeviceFn closeDevice = Entry<DriverCloseDeviceFn>(exports, DRIVER_ORDINAL_CLOSE_DEVICE);
    DriverSetStreamModeFn setStreamMode =
        Entry<DriverSetStreamModeFn>(exports, DRIVER_ORDINAL_SET_STREAM_MODE);
    DriverSpiTransferFn spiTransfer = Entry<DriverSpiTransferFn>(exports, DRIVER_ORDINAL_SPI_TRANSFER);
    DriverReadEepromFn readEeprom = Entry<DriverReadEepromFn>(exports, DRIVER_ORDINAL_READ_EEPROM);
    DriverWriteEepromFn writeEeprom = Entry<DriverWriteEepromFn>(exports, DRIVER_ORDINAL_WRITE_EEPROM);
};

TEST_P(DriverConformanceTest, ExportsTheSevenEntryPointsAndNoOtherBelowTheOptionalRange) {
    // Only the seven contract ordinals may be exported below 100. The two optional entries that
    // later tests need must therefore sit at 100 or above.
    for (unsigned ordinal = 0; ordinal < 100; ++ordinal) {
        const bool contract =
            ordinal == DRIVER_ORDINAL_CLOSE_DEVICE || ordinal == DRIVER_ORDINAL_OPEN_DEVICE ||
            ordinal == DRIVER_ORDINAL_READ_EEPROM || ordinal == DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY ||
            ordinal == DRIVER_ORDINAL_SET_STREAM_MODE || ordinal == DRIVER_ORDINAL_SPI_TRANSFER ||
            ordinal == DRIVER_ORDINAL_WRITE_EEPROM;
        EXPECT_EQ(exports(ordinal) != nullptr, contract) << ordinal;
    }
}

TEST_P(DriverConformanceTest, TheDeviceListShowsTheProgrammerPluggedInAsDeviceZero) {
    const auto listDevices = Entry<DriverListDevicesFn>(exports, DRIVER_ORDINAL_LIST_DEVICES);
    ASSERT_NE(listDevices, nullptr) << "both libraries list their programmers";
    std::array<DriverDeviceInfo, 2> devices{};
    // Filled with index 7, 'x' and 'y', so any entry the call does not write keeps those values
    // and can be told apart.
    devices.fill(DriverDeviceInfo{7, {'x'}, {'y'}});
    ASSERT_EQ(listDevices(devices.data(), 2), 1u);
    EXPECT_EQ(devices[0].index, 0u);
    EXPECT_GT(strnlen(devices[0].path, sizeof devices[0].path), 0u) << "where it is plugged in";
    EXPECT_LT(strnlen(devices[0].path, sizeof devices[0].path), sizeof devices[0].path);
    EXPECT_LT(strnlen(devices[0].serial, sizeof devices[0].serial), sizeof devices[0].serial);
    EXPECT_EQ(devices[1].index, 7u) << "nothing written past the devices present";
    // A null buffer with no capacity still returns the count of devices.
    EXPECT_EQ(listDevices(nullptr, 0), 1u);

    Start();
    EXPECT_EQ(listDevices(devices.data(), 2), 1u) << "an open programmer is listed too";
    EXPECT_EQ(openDevice(1), -1) << "there is no device 1";
    // Opening device 0 again while it is open must not fail.
    Start();
    target.Unplug();
    EXPECT_EQ(listDevices(devices.data(), 2), 0u) << "pulled out, nothing is listed";
    target.Plug();
    EXPECT_EQ(listDevices(devices.data(), 2), 1u);
}

TEST_P(DriverConformanceTest, OnlyAnOpenDeviceZeroIsServedAndItReopensAfterClose) {
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    // Every call must refuse before an open, refuse device 1 while 0 is open, and refuse again
    // after a close until the next open.
    EXPECT_EQ(spiTransfer(0, ChipSelect0, 4, id.data()), 0) << "not open yet";
    EXPECT_EQ(setStreamMode(0, MsbFirst), 0) << "not open yet";
    EXPECT_EQ(openDevice(1), -1);

    Start();
    EXPECT_EQ(ReadId(), JedecAnswer);
    EXPECT_EQ(spiTransfer(1, ChipSelect0, 4, id.data()), 0);
    EXPECT_EQ(setStreamMode(1, MsbFirst), 0);
    EXPECT_EQ(readEeprom(1, Eeprom24C02, 0, 1, id.data()), 0);
    EXPECT_EQ(writeEeprom(1, Eeprom24C02, 0, 1, id.data()), 0);

    closeDevice(0);
    id = {0x9F, 0, 0, 0};
    EXPECT_EQ(spiTransfer(0, ChipSelect0, 4, id.data()), 0);
    EXPECT_EQ(readEeprom(0, Eeprom24C02, 0, 1, id.data()), 0);
    EXPECT_EQ(setStreamMode(0, MsbFirst), 0);

    Start();
    EXPECT_EQ(ReadId(), JedecAnswer);
}

TEST_P(DriverConformanceTest, TheStreamModeChoosesTheBitOrderOnTheWire) {
    Start();
    EXPECT_EQ(ReadId(), JedecAnswer);

    ASSERT_NE(setStreamMode(0, LsbFirst), 0);
    // In LSB mode the command goes out mirrored so the flash still sees 0x9F, and the answer comes
    // back mirrored. 0xFF mirrors to itself.
    std::vector<uint8_t> id{Mirrored(0x9F), 0, 0, 0};
    ASSERT_NE(spiTransfer(0, ChipSelect0, 4, id.data()), 0);
    EXPECT_EQ(id, (std::vector<uint8_t>{0xFF, Mirrored(0xEF), Mirrored(0x40), Mirrored(0x17)}));

    ASSERT_NE(setStreamMode(0, MsbFirst), 0);
    EXPECT_EQ(ReadId(), JedecAnswer);
}

TEST_P(DriverConformanceTest, ShortTransfersCarryAsManyBytesAsAsked) {
    Start();
    for (uint32_t length = 1; length <= 4; ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> expected(JedecAnswer.begin(), JedecAnswer.begin() + length);
        EXPECT_EQ(ReadId(length), expected);
    }
}

TEST_P(DriverConformanceTest, ReadsOfEveryTransferSizeUpToTheLimitReturnTheFlashContent) {
    constexpr uint32_t address = 0x012345;
    // The flash holds the pattern at 0x012345. Each read sends 0x03 and a 24-bit address, so
    // length 5 brings back four 0xFF bytes and then content[0].
    const std::vector<uint8_t> content = Pattern(DRIVER_MAX_SPI_TRANSFER, 19);
    target.PutFlash(address, content);
    Start();
    // Around the 32-byte USB packet and its 31 data bytes, a flash page, and the largest transfer.
    for (const uint32_t length : {5u, 30u, 31u, 32u, 33u, 62u, 63u, 64u, 65u, 255u, 256u, 257u, 260u, 1000u,
                                  3906u, 3936u, DRIVER_MAX_SPI_TRANSFER}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> frame(length, 0);
        frame[0] = 0x03;
        frame[1] = static_cast<uint8_t>(address >> 16);
        frame[2] = static_cast<uint8_t>(address >> 8);
        frame[3] = static_cast<uint8_t>(address);
        ASSERT_NE(spiTransfer(0, ChipSelect0, length, frame.data()), 0);
        EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4), std::vector<uint8_t>(4, 0xFF));
        EXPECT_TRUE(std::equal(frame.begin() + 4, frame.end(), content.begin()));
    }
}

TEST_P(DriverConformanceTest, TransfersPastTheLimitOrWithoutABufferAreRefused) {
    Start();
    // Lengths above the limit return 0 and leave every byte of the buffer as it was.
    for (const uint32_t length : {DRIVER_MAX_SPI_TRANSFER + 1, 4096u, 65536u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> buffer(length, 0x9F);
        EXPECT_EQ(spiTransfer(0, ChipSelect0, length, buffer.data()), 0);
        EXPECT_EQ(buffer, std::vector<uint8_t>(length, 0x9F)) << "a refused transfer leaves the buffer alone";
    }
    EXPECT_EQ(spiTransfer(0, ChipSelect0, 4, nullptr), 0);
    EXPECT_EQ(ReadId(), JedecAnswer) << "a refusal leaves the programmer usable";
}

TEST_P(DriverConformanceTest, EepromWritesReachTheChipAndReadBack) {
    Start();
    const std::vector<uint8_t> whole = Pattern(Eeprom24C02Size, 7);
    ASSERT_NE(writeEeprom(0, Eeprom24C02, 0, Eeprom24C02Size, const_cast<uint8_t*>(whole.data())), 0);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), whole);

    // Across a page boundary, from an odd address.
    std::vector<uint8_t> part = Pattern(21, 8);
    // 21 bytes from 0x7B cover 0x7B to 0x8F, and only that span of `expected` changes.
    ASSERT_NE(writeEeprom(0, Eeprom24C02, 0x7B, 21, part.data()), 0);
    std::vector<uint8_t> expected = whole;
    std::copy(part.begin(), part.end(), expected.begin() + 0x7B);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), expected);

    std::vector<uint8_t> back(Eeprom24C02Size, 0);
    ASSERT_NE(readEeprom(0, Eeprom24C02, 0, Eeprom24C02Size, back.data()), 0);
    EXPECT_EQ(back, expected);
    std::vector<uint8_t> middle(21, 0);
    ASSERT_NE(readEeprom(0, Eeprom24C02, 0x7B, 21, middle.data()), 0);
    EXPECT_EQ(middle, part);
}

TEST_P(DriverConformanceTest, EepromPageWritingStoresWhatItIsGivenAndRefusesWhatWriteEepromRefuses) {
    const auto writePages = Entry<DriverWriteEepromFn>(exports, DRIVER_ORDINAL_WRITE_EEPROM_PAGES);
    ASSERT_NE(writePages, nullptr);
    Start();
    const std::vector<uint8_t> whole = Pattern(Eeprom24C02Size, 21);
    std::vector<uint8_t> data = whole;
    ASSERT_NE(writePages(0, Eeprom24C02, 0, Eeprom24C02Size, data.data()), 0);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), whole);
    std::vector<uint8_t> part = Pattern(21, 22);
    ASSERT_NE(writePages(0, Eeprom24C02, 0x7B, 21, part.data()), 0);
    std::vector<uint8_t> expected = whole;
    std::copy(part.begin(), part.end(), expected.begin() + 0x7B);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), expected);

    // Page writing must refuse device 1, the range 255 plus 2 bytes past the end, and a null
    // buffer, all without touching the stored content.
    EXPECT_EQ(writePages(1, Eeprom24C02, 0, 1, part.data()), 0);
    EXPECT_EQ(writePages(0, Eeprom24C02, Eeprom24C02Size - 1, 2, part.data()), 0);
    EXPECT_EQ(writePages(0, Eeprom24C02, 0, 1, nullptr), 0);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), expected);
}

TEST_P(DriverConformanceTest, EepromCallsPastTheEndAreRefusedAndChangeNothing) {
    Start();
    const std::vector<uint8_t> before = target.TakeEeprom(0, Eeprom24C02Size);
    std::vector<uint8_t> two{0x11, 0x22};
    // 255 plus 2 and 256 plus 1 both end past the 256 bytes, so nothing may change. The reads are
    // refused in the same way.
    EXPECT_EQ(writeEeprom(0, Eeprom24C02, Eeprom24C02Size - 1, 2, two.data()), 0);
    EXPECT_EQ(writeEeprom(0, Eeprom24C02, Eeprom24C02Size, 1, two.data()), 0);
    EXPECT_EQ(target.TakeEeprom(0, Eeprom24C02Size), before);
    EXPECT_EQ(readEeprom(0, Eeprom24C02, Eeprom24C02Size - 1, 2, two.data()), 0);
    EXPECT_EQ(readEeprom(0, Eeprom24C02, 0, 1, nullptr), 0);
}

TEST_P(DriverConformanceTest, EveryCallFailsOnceTheProgrammerIsPulledOut) {
    Start();
    target.Unplug();
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    // After Unplug, every call returns failure and openDevice returns -1. After Plug, the device
    // opens as new.
    EXPECT_EQ(spiTransfer(0, ChipSelect0, 4, id.data()), 0);
    std::vector<uint8_t> data(8, 0x5A);
    EXPECT_EQ(readEeprom(0, Eeprom24C02, 0, 8, data.data()), 0);
    EXPECT_EQ(writeEeprom(0, Eeprom24C02, 0, 8, data.data()), 0);
    EXPECT_EQ(openDevice(0), -1);

    target.Plug();
    Start();
    EXPECT_EQ(ReadId(), JedecAnswer) << "the replugged programmer opens afresh";
}

TEST_P(DriverConformanceTest, TheRoutineHearsRemovalAndArrivalUntilItIsCancelled) {
    // Registering for device 1 is refused. For device 0, each Unplug must bring exactly one
    // REMOVED event and each Plug one ARRIVED event.
    EXPECT_EQ(registerNotify(1, "", RecordEvent), 0);
    ASSERT_NE(registerNotify(0, "", RecordEvent), 0);
    target.Unplug();
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{DRIVER_EVENT_REMOVED}));
    target.Plug();
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{DRIVER_EVENT_ARRIVED}));

    // A null routine cancels the notification, so the next unplug and replug bring no events.
    ASSERT_NE(registerNotify(0, "", nullptr), 0);
    target.Unplug();
    target.Plug();
    EXPECT_TRUE(TakeEvents().empty());
}

// Every test runs against both SimTarget and UsbTarget, and each target's Name() becomes the
// test-name suffix.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverConformanceTest, testing::Values(&SimTarget, &UsbTarget),
                         [](const testing::TestParamInfo<TDriverTarget* (*)()>& info) {
                             return info.param()->Name();
                         });

} // namespace
