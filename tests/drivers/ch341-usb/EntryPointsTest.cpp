#include "DriverAbi.h"
#include "TestPlatform.h"
#include "UsbioxLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex eventsMutex;
std::vector<uint32_t> events;

void Record(uint32_t event) {
    std::lock_guard lock(eventsMutex);
    events.push_back(event);
}

std::vector<uint32_t> TakeEvents() {
    TUsbioxLibrary::Instance().FlushNotifications();
    std::lock_guard lock(eventsMutex);
    return std::exchange(events, {});
}

template <typename TFunction>
TFunction Bind(unsigned ordinal) {
    return reinterpret_cast<TFunction>(DriverExportByOrdinal(ordinal));
}

class EntryPointsTest : public testing::Test {
protected:
    void SetUp() override {
        ReplaceDevice({});
        (void)TakeEvents();
    }

    void TearDown() override {
        registerNotify(0, "", nullptr);
        closeDevice(0);
    }

    DriverRegisterDeviceNotifyFn registerNotify =
        Bind<DriverRegisterDeviceNotifyFn>(DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY);
    DriverOpenDeviceFn openDevice = Bind<DriverOpenDeviceFn>(DRIVER_ORDINAL_OPEN_DEVICE);
    DriverCloseDeviceFn closeDevice = Bind<DriverCloseDeviceFn>(DRIVER_ORDINAL_CLOSE_DEVICE);
    DriverSetStreamModeFn setStreamMode = Bind<DriverSetStreamModeFn>(DRIVER_ORDINAL_SET_STREAM_MODE);
    DriverSpiTransferFn spiTransfer = Bind<DriverSpiTransferFn>(DRIVER_ORDINAL_SPI_TRANSFER);
    DriverReadEepromFn readEeprom = Bind<DriverReadEepromFn>(DRIVER_ORDINAL_READ_EEPROM);
    DriverWriteEepromFn writeEeprom = Bind<DriverWriteEepromFn>(DRIVER_ORDINAL_WRITE_EEPROM);
};

TEST_F(EntryPointsTest, EveryOrdinalOfTheContractIsExportedAndNoOther) {
    for (unsigned ordinal = 0; ordinal < 200; ++ordinal) {
        const bool ours =
            ordinal == 5 || ordinal == 28 || ordinal == 35 || ordinal == 45 || ordinal == 51 ||
            ordinal == 57 || ordinal == 62 || ordinal == DRIVER_ORDINAL_SPI_BATCH ||
            ordinal == DRIVER_ORDINAL_WRITE_EEPROM_PAGES ||
            (ordinal >= DRIVER_ORDINAL_MICROWIRE_TRANSFER && ordinal <= DRIVER_ORDINAL_MICROWIRE_READ);
        EXPECT_EQ(DriverExportByOrdinal(ordinal) != nullptr, ours) << ordinal;
    }
}

TEST_F(EntryPointsTest, TheProgramsStartUpSequenceReachesTheChips) {
    ASSERT_NE(openDevice(0), -1);
    ASSERT_NE(setStreamMode(0, 0x81), 0);

    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    ASSERT_NE(spiTransfer(0, 0x80, 4, id.data()), 0);
    EXPECT_EQ(id, (std::array<uint8_t, 4>{0xFF, 0xEF, 0x40, 0x17}));

    std::vector<uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_NE(writeEeprom(0, 1, 0x7B, 10, data.data()), 0);
    std::vector<uint8_t> read(10);
    ASSERT_NE(readEeprom(0, 1, 0x7B, 10, read.data()), 0);
    EXPECT_EQ(read, data);

    closeDevice(0);
    EXPECT_FALSE(CurrentDevice().PinsDriven()) << "the pins are let go on close";
    EXPECT_EQ(spiTransfer(0, 0x80, 4, id.data()), 0);
}

TEST_F(EntryPointsTest, OnlyDeviceZeroIsServed) {
    EXPECT_EQ(openDevice(1), -1);
    ASSERT_NE(openDevice(0), -1);
    std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
    EXPECT_EQ(spiTransfer(1, 0x80, 4, id.data()), 0);
    EXPECT_EQ(setStreamMode(1, 0x81), 0);
    EXPECT_EQ(registerNotify(1, "", Record), 0);
}

TEST_F(EntryPointsTest, ABoardInUartModeIsExplainedOnce) {
    CurrentDevice().SetUartMode(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(openDevice(0), -1);
    EXPECT_EQ(openDevice(0), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("UART mode"), std::string::npos) << said;
    EXPECT_NE(said.find("jumper"), std::string::npos) << said;
    EXPECT_EQ(said.find("UART mode"), said.rfind("UART mode")) << "said once";

    CurrentDevice().SetUartMode(false);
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
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{0}));
    CurrentDevice().Plug();
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{3}));
    EXPECT_NE(openDevice(0), -1) << "the replugged programmer opens afresh";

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
    EXPECT_EQ(TakeEvents(), (std::vector<uint32_t>{3}));
    EXPECT_NE(openDevice(0), -1);
}

} // namespace
