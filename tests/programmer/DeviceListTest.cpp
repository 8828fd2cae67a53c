// Several programmers: the device list a library reports, read as input from outside, and the chosen
// device reaching every entry point whatever index the chip operations pass.
#include "FakeDriverFixture.h"
#include "TProgrammerDevice.h"
#include "TProgrammerLink.h"

#include <cstring>
#include <string>

namespace {

DriverDeviceInfo Info(uint32_t Index, const std::string& Path, const std::string& Serial = {}) {
    // The record is zero-initialised and strncpy copies at most size - 1 characters, so each field
    // keeps a terminating zero and longer strings are cut.
    DriverDeviceInfo info{};
    info.index = Index;
    std::strncpy(info.path, Path.c_str(), sizeof info.path - 1);
    std::strncpy(info.serial, Serial.c_str(), sizeof info.serial - 1);
    return info;
}

// Records every handle the link shows, in order.
struct ViewStub : TConnectionStatusView {
    std::vector<int32_t> Shown;
    void ShowConnectionStatus(int32_t Handle) override { Shown.push_back(Handle); }
};

// Fixture whose tests change Driver's device list and then load the library again so that list is
// exported.
class DeviceListTest : public FakeDriverFixture {
protected:
    // Binds the library again, so that the export of ListDevices follows Driver->ListsDevices.
    void Rebind() { ASSERT_TRUE(Library.LoadDriverLibrary(FAKE_DRIVER_PATH)) << Library.LoadError(); }
};

TEST_F(DeviceListTest, ALibraryWithoutTheListServesDeviceZero) {
    // A library without the device list export serves one device, index 0, with empty path and
    // serial; an unloaded library reports no device at all.
    EXPECT_EQ(Library.Devices(), (std::vector<TProgrammerDevice>{{0, "", ""}}));
    TDriverLibrary unloaded;
    EXPECT_TRUE(unloaded.Devices().empty()) << "no library, no programmer";
}

TEST_F(DeviceListTest, TheListComesInIndexOrderWithPathAndSerial) {
    Driver->ListsDevices = true;
    // Entries are given out of order, index 1 before 0, and the result comes back sorted by index.
    Driver->Devices = {Info(1, "1-4", "A1B2"), Info(0, "1-2.3")};
    Driver->DevicesPresent = 2;
    Rebind();
    EXPECT_EQ(Library.Devices(), (std::vector<TProgrammerDevice>{{0, "1-2.3", ""}, {1, "1-4", "A1B2"}}));
    // The count is changed without binding again and the list comes back empty, so each Devices
    // call asks the library anew.
    Driver->DevicesPresent = 0;
    EXPECT_TRUE(Library.Devices().empty()) << "a library that lists none has no programmer";
}

TEST_F(DeviceListTest, AHostileListIsBoundedAndCleanedUp) {
    Driver->ListsDevices = true;
    DriverDeviceInfo unterminated{};
    unterminated.index = 3;
    // Both text fields are filled to the last byte, with no terminating zero.
    std::memset(unterminated.path, 'P', sizeof unterminated.path);
    std::memset(unterminated.serial, 'S', sizeof unterminated.serial);
    // Index 3 appears twice, and 100 more entries exceed the room the program gives.
    Driver->Devices = {unterminated, Info(3, "again"), Info(7, "7")};
    for (uint32_t i = 0; i < 100; ++i)
        Driver->Devices.push_back(Info(100 + i, "x"));
    Driver->DevicesPresent = 1000000; // more than the room the program gave
    Rebind();
    const auto devices = Library.Devices();
    // The list is capped at DRIVER_MAX_DEVICES entries, and the repeated index 3 is dropped, hence
    // one less.
    ASSERT_EQ(devices.size(), DRIVER_MAX_DEVICES - 1) << "the room given, less the repeated index";
    // The unterminated fields come back exactly DRIVER_DEVICE_PATH_SIZE and
    // DRIVER_DEVICE_SERIAL_SIZE characters long, and the first entry with index 3 wins over
    // "again".
    EXPECT_EQ(devices[0], (TProgrammerDevice{3, std::string(DRIVER_DEVICE_PATH_SIZE, 'P'),
                                             std::string(DRIVER_DEVICE_SERIAL_SIZE, 'S')}));
    EXPECT_EQ(devices[1].Index, 7u);
    // The surviving entries are strictly ascending by index.
    for (size_t i = 1; i < devices.size(); ++i)
        EXPECT_LT(devices[i - 1].Index, devices[i].Index);
}

TEST_F(DeviceListTest, TheChosenDeviceReceivesEveryCall) {
    Library.FreeDriverLibrary();
    ViewStub view;
    TProgrammerLink link(view);
    link.Library().SelectDevice(2); // before the library is loaded, as the command line does
    ASSERT_TRUE(link.OpenProgrammer(FAKE_DRIVER_PATH));
    uint8_t frame[2] = {0x05, 0};
    // The chip operations pass index 0, yet the fake driver sees the chosen index 2.
    link.DriverApi().SpiTransfer(0, 0x80, 2, frame);
    link.DriverApi().ReadEeprom(0, 1, 0, 2, frame);
    // Five calls: open, stream mode and notification registration from OpenProgrammer, then the
    // transfer and the read.
    ASSERT_EQ(Driver->Calls.size(), 5u);
    for (const auto& call : Driver->Calls)
        EXPECT_EQ(call.Index, 2u) << "ordinal " << call.Ordinal;

    // Switching: the old device lets go (notification first), the new one is opened and followed.
    Driver->Calls.clear();
    EXPECT_TRUE(link.SwitchDevice(0));
    std::vector<std::pair<unsigned, uint32_t>> calls;
    for (const auto& call : Driver->Calls)
        calls.emplace_back(call.Ordinal, call.Index);
    EXPECT_EQ(calls,
              (std::vector<std::pair<unsigned, uint32_t>>{{DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY, 2},
                                                          {DRIVER_ORDINAL_CLOSE_DEVICE, 2},
                                                          {DRIVER_ORDINAL_OPEN_DEVICE, 0},
                                                          {DRIVER_ORDINAL_SET_STREAM_MODE, 0},
                                                          {DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY, 0}}));
    // The first call of the switch unregisters the old device's routine and the last registers one
    // for the new device.
    EXPECT_FALSE(Driver->Calls[0].RoutineSet);
    EXPECT_TRUE(Driver->Calls[4].RoutineSet);
    // The view is shown a state once at open and once after the switch.
    EXPECT_EQ(view.Shown.size(), 2u);
}

TEST_F(DeviceListTest, TwoLibrariesOnTwoDevicesKeepTheirOwn) {
    // A second library is loaded from the same fake driver, with its own device choice.
    TDriverLibrary second;
    ASSERT_TRUE(second.LoadDriverLibrary(FAKE_DRIVER_PATH)) << second.LoadError();
    Library.SelectDevice(1);
    second.SelectDevice(2);
    uint8_t frame[2] = {0x05, 0};
    Driver->Calls.clear();
    Library.Api().SpiTransfer(0, 0x80, 2, frame);
    second.Api().SpiTransfer(0, 0x80, 2, frame);
    Library.Api().ReadEeprom(0, 1, 0, 2, frame);
    // The calls alternate libraries: the first library's device 1, the second's device 2, then the
    // first's again.
    ASSERT_EQ(Driver->Calls.size(), 3u);
    EXPECT_EQ(Driver->Calls[0].Index, 1u);
    EXPECT_EQ(Driver->Calls[1].Index, 2u);
    EXPECT_EQ(Driver->Calls[2].Index, 1u) << "the second library's choice took over the first's";
}

} // namespace
