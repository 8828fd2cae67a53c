/*
 * Drives the driver's exported entry points the way a loaded program does. Each function pointer
 * is fetched by ordinal through DriverExportByOrdinal and called against fake programmers, which
 * ReplaceDevice or ReplaceDevices install and CurrentDevice or DeviceAt reach. Plug notifications
 * land in a mutex-guarded global list through Record, because the routine is a plain function
 * pointer. TakeEvents flushes the library's queued notifications before draining that list, so
 * each check sees everything posted so far. Each test starts on one default fake with an empty
 * list, and TearDown cancels the routine and closes device 0, so neither outlives the test.
 */
#include "DriverAbi.h"
#include "TestPlatform.h"
#include "UsbioxLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Record runs on whatever thread the library delivers from, so the list is only touched under this
// mutex.
std::mutex eventsMutex;
std::vector<uint32_t> events;

void Record(uint32_t event) {
    std::lock_guard lock(eventsMutex);
    events.push_back(event);
}

std::vector<uint32_t> TakeEvents() {
    // Flushing first matters: without it a delivery still queued in the library could land after
    // the drain and show up in the next check instead.
    TUsbioxLibrary::Instance().FlushNotifications();
    std::lock_guard lock(eventsMutex);
    // std::exchange returns what was collected and leaves the list empty in one step under the
    // lock, so no event is both returned and kept.
    return std::exchange(events, {});
}

template <typename TFunction>
TFunction Bind(unsigned ordinal) {
    // Whatever DriverExportByOrdinal returns, null included, is cast to TFunction without a check,
    // so each ordinal must be paired with its matching function type.
    return reinterpret_cast<TFunction>(DriverExportByOrdinal(ordinal));
}

class EntryPointsTest : public testing::Test {
protected:
    void SetUp() override {
        // A default-configured single fake replaces whatever an earlier test set up, and events
        // left over from that test are dropped.
        ReplaceDevice({});
        (void)TakeEvents();
    }

    void TearDown() override {
        // A null routine cancels notification delivery, as
        // PlugAndUnplugReachTheRoutineUntilCancelled shows. It runs before the close, so no
        // routine is left registered across tests.
        registerNotify(0, "", nullptr);
        closeDevice(0);
    }

    // These initializers run when the fixture is constructed, before SetUp, so every test body can
    // call the entry points directly.
    DriverRegisterDeviceNotifyFn registerNotify =
        Bind<DriverRegisterDeviceNotifyFn>(DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY);
    DriverOpenDeviceFn openDevice = Bind<DriverOpenDeviceFn>(DRIVER_ORDINAL_OPEN_DEVICE);
    DriverCloseDeviceFn closeDevice = Bind<DriverCloseDeviceFn>(DRIVER_ORDINAL_CLOSE_DEVICE);
    DriverSetStreamModeFn setStreamMode = Bind<DriverSetStreamModeFn>(DRIVER_ORDINAL_SET_STREAM_MODE);
    DriverSpiTransferFn spiTransfer = Bind<DriverSpiTransferFn>(DRIVER_ORDINAL_SPI_TRANSFER);
    DriverReadEepromFn readEeprom = Bind<DriverReadEepromFn>(DRIVER_ORDINAL_READ_EEPROM);
    DriverWriteEepromFn writeEeprom = Bind<DriverWriteEepromFn>(DRIVER_ORDINAL_WRITE_EEPROM);
    DriverListDevicesFn listDevices = Bind<DriverListDevicesFn>(DRIVER_ORDINAL_LIST_DEVICES);
};

TEST_F(EntryPointsTest, EveryOrdinalOfTheContractIsExportedAndNoOther) {
    // The scan requires a non-null export for exactly the contract's set below 200. That set is
    // the seven fixed numbers, the batch, listing and paged-write ordinals, and the whole range
    // from the microwire transfer ordinal to the microwire read ordinal.
    for (unsigned ordinal = 0; ordinal < 200; ++ordinal) {
        const bool ours =
            ordinal == 5 || ordinal == 28 || ordinal == 35 || ordinal == 45 || ordinal == 51 ||
            ordinal == 57 || ordinal == 62 || ordinal == DRIVER_ORDINAL_SPI_BATCH ||
            ordinal == DRIVER_ORDINAL_LIST_DEVICES || ordinal == DRIVER_ORDINAL_WRITE_EEPROM_PAGES ||
            (ordinal >= DRIVER_ORDINAL_MICROWIRE_TRANSFER && ordinal <= DRIVER_ORDINAL_MICROWIRE_READ);
        EXPECT_EQ(DriverExportByOrdinal(ordinal) != nullptr, ours) << ordinal;
    }
}

TEST_F(EntryPointsTest, TheProgramsStartUpSequenceReachesTheChips) {
    // openDevice signals failure with -1; the other entry points signal it with 0.
    ASSERT_NE(openDevice(0), -1);
    ASSERT_NE(setStreamMode(0, 0x81), 0);

    // 0x9F is the JEDEC read-id command. The transfer overwrites the buffer in place, so the byte
    // clocked during the command comes back as 0xFF, followed by the default fake's three id
    // bytes.
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    ASSERT_NE(spiTransfer(0, 0x80, 4, id.data()), 0);
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xEF, 0x40, 0x17}));

    std::vector<uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_NE(writeEeprom(0, 1, 0x7B, 10, data.data()), 0);
    std::vector<uint8_t> read(10);
    ASSERT_NE(readEeprom(0, 1, 0x7B, 10, read.data()), 0);
    // Ten bytes written at 0x7B and read back unchanged show that the EEPROM path round-trips
    // through the fake.
    EXPECT_EQ(read, data);

    closeDevice(0);
    EXPECT_FALSE(CurrentDevice().PinsDriven()) << "the pins are let go on close";
    // Once device 0 is closed, a transfer on it returns 0.
    EXPECT_EQ(spiTransfer(0, 0x80, 4, id.data()), 0);
}

TEST_F(EntryPointsTest, OnlyDeviceZeroIsServed) {
    // With only SetUp's single fake present, index 1 names no device, so opening it fails and each
    // other entry point returns 0 for it.
    EXPECT_EQ(openDevice(1), -1);
    ASSERT_NE(openDevice(0), -1);
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    EXPECT_EQ(spiTransfer(1, 0x80, 4, id.data()), 0);
    EXPECT_EQ(setStreamMode(1, 0x81), 0);
    EXPECT_EQ(registerNotify(1, "", Record), 0);
}

TEST_F(EntryPointsTest, TheProgrammersOnTheBusAreListedInIndexOrder) {
    TFakeConfig first;
    first.path = "1-2";
    first.serial = "0042";
    TFakeConfig second;
    second.path = "1-3.1";
    ReplaceDevices({first, second});
    std::array<DriverDeviceInfo, 3> devices{};
    // listDevices fills at most the given number of entries and returns the total count. Here that
    // is 2 with room for 3.
    ASSERT_EQ(listDevices(devices.data(), 3), 2u);
    EXPECT_EQ(devices[0].index, 0u);
    EXPECT_STREQ(devices[0].path, "1-2");
    EXPECT_STREQ(devices[0].serial, "0042");
    EXPECT_EQ(devices[1].index, 1u);
    EXPECT_STREQ(devices[1].path, "1-3.1");
    // A fake configured without a serial reports an empty string.
    EXPECT_STREQ(devices[1].serial, "");

    EXPECT_EQ(listDevices(devices.data(), 1), 2u) << "the count, whatever the room";
    // Unplugging index 0 renumbers the survivor: the fake from 1-3.1 becomes device 0.
    DeviceAt(0).Unplug();
    ASSERT_EQ(listDevices(devices.data(), 3), 1u);
    EXPECT_STREQ(devices[0].path, "1-3.1") << "the one left is device 0 now";
    // DeviceAt(1) still reaches the second fake, the one left on the bus, so switching it to UART
    // mode leaves nothing to list.
    DeviceAt(1).SetUartMode(true);
    EXPECT_EQ(listDevices(devices.data(), 3), 0u) << "a board in UART mode is no programmer";
}

TEST_F(EntryPointsTest, EachIndexOpensItsOwnProgrammerAndLeavesTheOtherAlone) {
    TFakeConfig other;
    other.spi.jedec = {0xC2, 0x20, 0x17};
    ReplaceDevices({TFakeConfig{}, other});
    ASSERT_NE(openDevice(1), -1);
    ASSERT_NE(setStreamMode(1, 0x81), 0);
    // Opening index 1 claims only that fake.
    EXPECT_EQ(DeviceAt(0).Opens(), 0) << "device 0 is not claimed";
    EXPECT_EQ(DeviceAt(1).Opens(), 1);
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    ASSERT_NE(spiTransfer(1, 0x80, 4, id.data()), 0);
    // The second fake was configured with a different JEDEC id, which proves the transfer reached
    // device 1.
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xC2, 0x20, 0x17}));
    EXPECT_EQ(spiTransfer(0, 0x80, 4, id.data()), 0) << "device 0 was not opened";
    EXPECT_EQ(registerNotify(0, "", Record), 0);
    // Registering for notifications succeeds only for the opened index; the next line cancels it
    // again.
    EXPECT_NE(registerNotify(1, "", Record), 0);
    registerNotify(1, "", nullptr);

    // Opening device 0 lets device 1 go: the process drives one programmer at a time.
    ASSERT_NE(openDevice(0), -1);
    ASSERT_NE(setStreamMode(0, 0x81), 0);
    EXPECT_FALSE(DeviceAt(1).PinsDriven());
    id = {0x9F, 0, 0, 0};
    ASSERT_NE(spiTransfer(0, 0x80, 4, id.data()), 0);
    EXPECT_EQ(id[1], 0xEF);
    EXPECT_EQ(openDevice(2), -1) << "no third programmer";
    // Indexes 2 and DRIVER_MAX_DEVICES both fail: the first has no fake behind it, the second is
    // past the table.
    EXPECT_EQ(openDevice(DRIVER_MAX_DEVICES), -1);
    EXPECT_NE(openDevice(0), -1) << "the next test starts on device 0";
}

TEST_F(EntryPointsTest, ABoardInUartModeIsExplainedOnce) {
    CurrentDevice().SetUartMode(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(openDevice(0), -1);
    EXPECT_EQ(openDevice(0), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("UART mode"), std::string::npos) << said;
    EXPECT_NE(said.find("jumper"), std::string::npos) << said;
    // find equals rfind only when the phrase occurs once, so the second refused open printed no
    // repeat.
    EXPECT_EQ(said.find("UART mode"), said.rfind("UART mode")) << "said once";

    CurrentDevice().SetUartMode(false);
    // One refused open stands for missing permissions. The message names a udev rules file, and
    // the following open succeeds because only one refusal was set.
    CurrentDevice().RefuseOpens(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(openDevice(0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("70-vellcrest-ch341a.rules"), std::string::npos);
    EXPECT_NE(openDevice(0), -1);
}

TEST_F(EntryPointsTest, PlugAndUnplugReachTheRoutineUntilCancelled) {
    ASSERT_NE(openDevice(0), -1);
    ASSERT_NE(registerNotify(0, "", Record), 0);
    CurrentDevice().Unplug();
    // An unplug is delivered as 0 and a plug as 3.
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{0}));
    CurrentDevice().Plug();
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{3}));
    EXPECT_NE(openDevice(0), -1) << "the replugged programmer opens afresh";

    // After cancelling with a null routine, neither unplug nor plug is delivered.
    ASSERT_NE(registerNotify(0, "", nullptr), 0);
    CurrentDevice().Unplug();
    CurrentDevice().Plug();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EntryPointsTest, AnArrivalIsReportedOnceTheDeviceCanBeOpened) {
    ASSERT_NE(registerNotify(0, "", Record), 0);
    CurrentDevice().Unplug();
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{0}));
    // udev has not yet given access: the first probes are refused.
    CurrentDevice().RefuseOpens(3);
    CurrentDevice().Plug();
    // The flush waits through the three refused probes, so the single 3 arrives only once the fake
    // accepts opens, and the open below then succeeds.
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{3}));
    EXPECT_NE(openDevice(0), -1);
}

} // namespace
