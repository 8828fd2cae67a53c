// The emulation driven directly, with a wall clock moved by hand.
#include "SimDevice.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// wall is the time the device reads as its wall clock, through the third constructor argument, and
// tests move it by hand. events collects every event code the device reports, in order.
class SimDeviceTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point wall{};
    std::vector<uint32_t> events;

    std::unique_ptr<TSimDevice> Make(const std::string& ini) {
        auto device = std::make_unique<TSimDevice>(
            ParseSimConfig(ini), [this](uint32_t event) { events.push_back(event); },
            [this] { return wall; });
        EXPECT_NE(device->Open(), -1);
        EXPECT_TRUE(device->SetStreamMode(0x81));
        return device;
    }

    // The frame is taken by value, so the device's answer lands in a copy. answerAt picks which
    // answered byte is returned.
    static uint8_t Send(TSimDevice& device, std::vector<uint8_t> frame, std::size_t answerAt = 0) {
        EXPECT_TRUE(device.SpiTransfer(0x80, static_cast<uint32_t>(frame.size()), frame.data()));
        return frame[answerAt];
    }
    // Sends command 0x05 and a dummy byte and returns the second byte, the status; bit 0 is busy.
    static uint8_t Status(TSimDevice& device) { return Send(device, {0x05, 0}, 1); }
};

} // namespace

// A 45 ms sector erase is still busy at 30 ms of wall time and done at 50 ms. Virtual time of at
// least 50000 µs shows the clock was pulled up to the wall.
TEST_F(SimDeviceTest, WallTimeEndsAnEraseForAProgramThatWaits) {
    auto device = Make("[spi]\nsector_erase_ms = 45\n");
    // Write enable has to come before the erase command, or no erase starts.
    Send(*device, {0x06});
    Send(*device, {0x20, 0, 0, 0});
    wall += std::chrono::milliseconds(30);
    EXPECT_EQ(Status(*device) & 1, 1);
    wall += std::chrono::milliseconds(20);
    EXPECT_EQ(Status(*device) & 1, 0);
    EXPECT_GE(device->Statistics().virtualUs, 50000u);
}

// With wall following off, even 10 s of wall time leave the erase busy, because virtual time has
// not advanced by 45 ms.
TEST_F(SimDeviceTest, ClockIgnoresTheWallWhenToldTo) {
    auto device = Make("[spi]\nsector_erase_ms = 45\n");
    device->SetFollowWall(false);
    Send(*device, {0x06});
    Send(*device, {0x20, 0, 0, 0});
    wall += std::chrono::seconds(10);
    EXPECT_EQ(Status(*device) & 1, 1);
}

// A refresh that changes only the timing keeps the chip and its written zero. A refresh that
// changes the size puts in a different, erased chip.
TEST_F(SimDeviceTest, ReopeningWithTheSameChipKeepsItsContent) {
    auto device = Make("[spi]\nsize = 65536\n");
    const uint8_t zero = 0;
    ASSERT_TRUE(device->WriteFlash(0x100, 1, &zero));
    device->Close();
    device->Refresh(ParseSimConfig("[spi]\nsize = 65536\nsector_erase_ms = 1\n"));
    ASSERT_NE(device->Open(), -1);
    uint8_t back = 0xAA;
    ASSERT_TRUE(device->ReadFlash(0x100, 1, &back));
    EXPECT_EQ(back, 0);

    device->Refresh(ParseSimConfig("[spi]\nsize = 131072\n"));
    EXPECT_EQ(device->FlashSize(), 131072u);
    ASSERT_TRUE(device->ReadFlash(0x100, 1, &back));
    EXPECT_EQ(back, 0xFF) << "a different chip went into the socket";
    EXPECT_TRUE(events.empty()) << "a refresh does not plug or unplug";
}

// Going to not present and back fires two events, recorded as 0 then 3. Open fails while the
// programmer is not present.
TEST_F(SimDeviceTest, ReconfiguringThePlugStateFiresTheEvent) {
    auto device = Make("");
    device->Reconfigure(ParseSimConfig("[programmer]\npresent = 0\n"));
    EXPECT_EQ(device->Open(), -1);
    device->Reconfigure(ParseSimConfig(""));
    EXPECT_EQ(events, (std::vector<uint32_t>{0, 3}));
}

// The start stamp is taken before Open, and the bound is eleven round trips of 2000 µs, one more
// than the ten transfers.
TEST(SimRealtimeTest, RealtimeKeepsTheWallTimeAtThePaceOfTheClock) {
    TSimDevice device(ParseSimConfig("[programmer]\nrealtime = 1\nusb_roundtrip_us = 2000\n"),
                      [](uint32_t) {});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(device.Open(), -1);
    for (int i = 0; i < 10; ++i) {
        uint8_t frame[2] = {0x05, 0};
        ASSERT_TRUE(device.SpiTransfer(0x80, 2, frame));
    }
    const auto elapsedUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(static_cast<uint64_t>(elapsedUs), 11u * 2000);
}
