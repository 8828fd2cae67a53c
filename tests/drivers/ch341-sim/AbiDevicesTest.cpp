// Several emulated programmers: the device list, a chip and an image of its own for each device.
#include "SimAbiFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A prefix of its own keeps these files apart from those of the other emulator tests.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("ch341sim-devices-" + std::to_string(::getpid()) + "-" + name);
}

// Sends 0x9F on chip select 0x80 and returns the three bytes after it, dropping the one shifted in
// while the opcode went out.
std::vector<uint8_t> ReadId(TSimDriver& sim, uint32_t index) {
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    EXPECT_NE(sim.spiTransfer(index, 0x80, 4, id.data()), 0) << "device " << index;
    return {id.begin() + 1, id.end()};
}

class SimDevicesTest : public SimAbiTest {
protected:
    // Devices 1 to 3 are closed and device 0 is controlled again, so the next test starts on
    // device 0; controlDevice's result does not matter here.
    void TearDown() override {
        for (uint32_t index = 1; index < 4; ++index)
            sim.closeDevice(index);
        (void)sim.controlDevice(0);
        SimAbiTest::TearDown();
    }

    void Configure(const std::string& text) { ASSERT_NE(sim.configure(text.c_str()), 0) << sim.lastError(); }
    void Open(uint32_t index) {
        ASSERT_NE(sim.openDevice(index), -1) << "device " << index;
        // 0x81 sets the byte order the emulated chip needs.
        ASSERT_NE(sim.setStreamMode(index, 0x81), 0);
    }
};

TEST_F(SimDevicesTest, TheListShowsThePluggedDevicesWithTheirIndexPathAndSerial) {
    // An empty text gives one plugged device: index 0, path sim:0, no serial.
    Configure("");
    DriverDeviceInfo one[2]{};
    ASSERT_EQ(sim.listDevices(one, 2), 1u);
    EXPECT_EQ(one[0].index, 0u);
    EXPECT_STREQ(one[0].path, "sim:0");
    EXPECT_STREQ(one[0].serial, "");

    Configure("[programmer]\ndevices = 4\n[device1.programmer]\nserial = SN-1\n"
              "[device2.programmer]\npresent = 0\n");
    DriverDeviceInfo devices[4]{};
    // With four devices and device 2 absent, three entries come back; device 3 keeps index 3 and
    // path sim:3 rather than closing up the gap.
    ASSERT_EQ(sim.listDevices(devices, 4), 3u) << "device 2 is not plugged in";
    EXPECT_EQ(devices[0].index, 0u);
    EXPECT_EQ(devices[1].index, 1u);
    EXPECT_STREQ(devices[1].serial, "SN-1");
    EXPECT_EQ(devices[2].index, 3u) << "the others keep their index";
    EXPECT_STREQ(devices[2].path, "sim:3");
    EXPECT_EQ(sim.openDevice(2), -1);

    // Less room than devices: the count still says how many there are, and nothing past the room is written.
    DriverDeviceInfo room[2]{};
    // Filling the second entry with 0x5A shows whether listDevices writes past the one entry of
    // room.
    std::memset(&room[1], 0x5A, sizeof room[1]);
    EXPECT_EQ(sim.listDevices(room, 1), 3u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&room[1])[0], 0x5A);
    // A null list with no room just counts the devices.
    EXPECT_EQ(sim.listDevices(nullptr, 0), 3u);

    // plug acts on the device controlDevice chose: device 2 arrives and the list grows to four.
    ASSERT_NE(sim.controlDevice(2), 0);
    ASSERT_NE(sim.plug(), 0);
    EXPECT_EQ(sim.listDevices(devices, 4), 4u) << "plugged in, it is listed";
}

TEST_F(SimDevicesTest, EachDeviceAnswersWithItsOwnChip) {
    // Device 1 takes its chip from [device1.spi], while device 0 keeps the default chip.
    Configure("[programmer]\ndevices = 2\n[device1.spi]\njedec = C22017\nsize = 65536\n");
    Open(0);
    Open(1);
    EXPECT_EQ(ReadId(sim, 0), (std::vector<uint8_t>{0xEF, 0x40, 0x17}));
    EXPECT_EQ(ReadId(sim, 1), (std::vector<uint8_t>{0xC2, 0x20, 0x17}));

    // A page programmed on device 1 is there, and not on device 0.
    std::vector<uint8_t> page{0x06};
    ASSERT_NE(sim.spiTransfer(1, 0x80, 1, page.data()), 0);
    // Page program at 0x000100 with two bytes, after the write enable just sent.
    page = {0x02, 0, 0x01, 0, 0x11, 0x22};
    ASSERT_NE(sim.spiTransfer(1, 0x80, static_cast<uint32_t>(page.size()), page.data()), 0);
    uint8_t content[2]{};
    // controlDevice chooses which device flashRead reads from directly.
    ASSERT_NE(sim.controlDevice(1), 0);
    ASSERT_NE(sim.flashRead(0x100, 2, content), 0);
    EXPECT_EQ(content[0], 0x11);
    ASSERT_NE(sim.controlDevice(0), 0);
    ASSERT_NE(sim.flashRead(0x100, 2, content), 0);
    EXPECT_EQ(content[0], 0xFF);

    // Closing one leaves the other open.
    sim.closeDevice(1);
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    EXPECT_EQ(sim.spiTransfer(1, 0x80, 4, id.data()), 0);
    EXPECT_EQ(ReadId(sim, 0)[0], 0xEF);
    // Index 2 does not exist in this configuration.
    EXPECT_EQ(sim.controlDevice(2), 0) << "no such device";
    EXPECT_EQ(sim.openDevice(2), -1);
}

TEST_F(SimDevicesTest, ADeviceTouchesItsOwnImageOnlyAndOnlyOnceItIsUsed) {
    Configure(""); // no device 1 left over from another test
    const auto image0 = TempPath("zero.bin");
    const auto image1 = TempPath("one.bin");
    std::filesystem::remove(image0);
    std::filesystem::remove(image1);
    Configure("[programmer]\ndevices = 2\n[spi]\nsize = 65536\nimage = " + image0.string() +
              "\n[device1.spi]\nsize = 65536\nimage = " + image1.string() + "\n");
    // Device 0 is built when configured, which creates its image; device 1's file is not there
    // yet.
    EXPECT_TRUE(std::filesystem::exists(image0));
    EXPECT_FALSE(std::filesystem::exists(image1)) << "device 1 is not built before it is used";

    Open(1);
    std::vector<uint8_t> frame{0x06};
    ASSERT_NE(sim.spiTransfer(1, 0x80, 1, frame.data()), 0);
    frame = {0x02, 0, 0, 0x10, 0xA5};
    ASSERT_NE(sim.spiTransfer(1, 0x80, static_cast<uint32_t>(frame.size()), frame.data()), 0);
    // The comma expression sends a status read and tests bit 0 as the loop condition, so the empty
    // body polls until the program ends or 100 polls pass.
    for (int poll = 0;
         poll < 100 && (frame = {0x05, 0}, sim.spiTransfer(1, 0x80, 2, frame.data()), frame[1] & 1); ++poll) {
    }
    sim.closeDevice(1);

    auto byteAt = [](const std::filesystem::path& path, std::streamoff offset) {
        std::ifstream file(path, std::ios::binary);
        file.seekg(offset);
        return file.get();
    };
    // The byte written through device 1 is in its own image only; device 0's image keeps 0xFF at
    // 0x10.
    EXPECT_EQ(byteAt(image1, 0x10), 0xA5);
    EXPECT_EQ(byteAt(image0, 0x10), 0xFF);
    Configure("");
    std::filesystem::remove(image0);
    std::filesystem::remove(image1);
}

TEST_F(SimDevicesTest, TheClockIsTheOneOfTheDeviceOpenedLast) {
    Configure("[programmer]\ndevices = 2\n");
    ASSERT_NE(sim.controlDevice(1), 0);
    // followWallTime(0) applies to device 1, the device controlDevice has just chosen.
    sim.followWallTime(0);
    Open(0);
    Open(1);
    std::vector<uint8_t> read(3000, 0);
    read[0] = 0x03;
    // Twenty 3000-byte reads on device 1 advance its clock so it parts from device 0's.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(sim.spiTransfer(1, 0x80, static_cast<uint32_t>(read.size()), read.data()), 0);
    EXPECT_EQ(sim.currentTimeUs(), sim.nowUs()) << "device 1's clock";
    ASSERT_NE(sim.controlDevice(0), 0);
    // nowUs follows the controlled device, now 0, while currentTimeUs still gives the clock of
    // device 1, the one opened last.
    EXPECT_NE(sim.currentTimeUs(), sim.nowUs());
    Open(0);
    EXPECT_EQ(sim.currentTimeUs(), sim.nowUs()) << "device 0's clock once it is opened again";
    ASSERT_NE(sim.controlDevice(1), 0);
    // Device 1 gets its wall-time setting back for the tests that follow.
    sim.followWallTime(1);
}

} // namespace
