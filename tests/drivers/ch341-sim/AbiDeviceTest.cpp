// The programmer around the chips: entry points, EEPROM calls, plug events, faults and configuration.
#include "SimAbiFixture.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// These globals are shared between RecordEvent, which the library calls on a thread of its own,
// and the test thread in TakeEvents; the mutex guards the vector.
std::mutex eventsMutex;
std::condition_variable eventsChanged;
std::vector<uint32_t> events;

void RecordEvent(uint32_t event) {
    std::lock_guard lock(eventsMutex);
    events.push_back(event);
    eventsChanged.notify_all();
}

// flushEvents comes first so notifications still queued in the library have reached RecordEvent;
// exchange empties the list, so each call returns only the events since the call before.
std::vector<uint32_t> TakeEvents(TSimDriver& sim) {
    sim.flushEvents();
    std::lock_guard lock(eventsMutex);
    return std::exchange(events, {});
}

// The process id keeps the temp files of test processes running side by side apart.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("ch341sim-test-" + std::to_string(::getpid()) + "-" + name);
}

} // namespace

TEST_F(SimAbiTest, ExportsTheSevenOrdinalsTheClockTheBatchesMicrowireAndTheDeviceListAndNothingElse) {
    // Ordinals 0 to 199 are scanned: the seven numbered ones, the named ones and the whole
    // microwire range must resolve, and every other ordinal must give null.
    for (unsigned ordinal = 0; ordinal < 200; ++ordinal) {
        const bool known =
            ordinal == 5 || ordinal == 28 || ordinal == 35 || ordinal == 45 || ordinal == 51 ||
            ordinal == 57 || ordinal == 62 || ordinal == DRIVER_ORDINAL_CURRENT_TIME_US ||
            ordinal == DRIVER_ORDINAL_SPI_BATCH || ordinal == DRIVER_ORDINAL_LIST_DEVICES ||
            ordinal == DRIVER_ORDINAL_WRITE_EEPROM_PAGES ||
            (ordinal >= DRIVER_ORDINAL_MICROWIRE_TRANSFER && ordinal <= DRIVER_ORDINAL_MICROWIRE_READ);
        EXPECT_EQ(sim.exportByOrdinal(ordinal) != nullptr, known) << ordinal;
    }
}

TEST_F(SimAbiTest, CallsFailForOtherDevicesOversizedTransfersAndAClosedDevice) {
    sim.Start("");
    std::vector<uint8_t> buffer(3938, 0x9F);
    EXPECT_EQ(sim.openDevice(1), -1);
    // Device 1 was never opened, so its transfer fails.
    EXPECT_EQ(sim.spiTransfer(1, 0x80, 4, buffer.data()), 0);
    EXPECT_EQ(sim.spiTransfer(0, 0x80, 3938, buffer.data()), 0);
    EXPECT_EQ(buffer[1], 0x9F) << "a refused transfer leaves the buffer alone";
    // 3937 bytes is the largest transfer taken: 3938 is refused, 3937 accepted, and a null buffer
    // is refused even for one byte.
    EXPECT_NE(sim.spiTransfer(0, 0x80, 3937, buffer.data()), 0);
    EXPECT_EQ(sim.spiTransfer(0, 0x80, 1, nullptr), 0);
    // Another chip select reaches no chip.
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    EXPECT_NE(sim.spiTransfer(0, 0x81, 4, id.data()), 0);
    EXPECT_EQ(id, std::vector<uint8_t>(4, 0xFF));
    // After closing, both transfers and the stream mode call fail on device 0.
    sim.closeDevice(0);
    EXPECT_EQ(sim.spiTransfer(0, 0x80, 4, id.data()), 0);
    EXPECT_EQ(sim.setStreamMode(0, 0x81), 0);
}

TEST_F(SimAbiTest, EepromHoldsItsModelsSizeAndIgnoresOtherModels) {
    for (uint32_t model = 0; model <= 12; ++model) {
        SCOPED_TRACE(model);
        sim.Start("[eeprom]\nmodel = " + std::to_string(model) + "\n");
        // Model 0 holds 128 bytes and each step doubles it, up to 524288 bytes for model 12.
        const uint32_t size = 128u << model;
        ASSERT_EQ(sim.eepromSize(), size);
        std::vector<uint8_t> data(size);
        for (uint32_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 7 + i / 251);
        ASSERT_NE(sim.writeEeprom(0, model, 0, size, data.data()), 0);
        std::vector<uint8_t> back(size, 0);
        ASSERT_NE(sim.readEeprom(0, model, 0, size, back.data()), 0);
        EXPECT_EQ(back, data);
        std::vector<uint8_t> one(1, 0x5A);
        // A read starting at the size, one past the last byte, fails.
        EXPECT_EQ(sim.readEeprom(0, model, size, 1, one.data()), 0) << "past the end";
        // (model + 1) % 13 names a different model within 0..12, and reading it fails too.
        EXPECT_EQ(sim.readEeprom(0, (model + 1) % 13, 0, 1, one.data()), 0) << "another model";
        // A write straddling the end fails and leaves the buffer as it was.
        EXPECT_EQ(sim.writeEeprom(0, model, size - 1, 2, one.data()), 0);
        EXPECT_EQ(one[0], 0x5A);
        ASSERT_NE(sim.readEeprom(0, model, 100, 0, nullptr), 0) << "an empty read is fine";
    }
}

TEST_F(SimAbiTest, EepromWritesCostTheirPagesWriteCycles) {
    // A 24C02 writes pages of 8 bytes: 32 bytes at address 4 touch five pages.
    sim.Start("[eeprom]\nmodel = 1\nwrite_cycle_ms = 5\n");
    std::vector<uint8_t> data(32, 0x00);
    sim.resetStats();
    ASSERT_NE(sim.writeEeprom(0, 1, 4, 32, data.data()), 0);
    const Ch341SimStats stats = sim.Stats();
    EXPECT_GE(stats.virtual_us, 5u * 5000);
    EXPECT_LT(stats.virtual_us, 6u * 5000 + 20000);
    // The whole write still counts as one transfer of 32 bytes.
    EXPECT_EQ(stats.transfers, 1u);
    EXPECT_EQ(stats.bytes, 32u);
}

TEST_F(SimAbiTest, WriteProtectedEepromKeepsItsContent) {
    sim.Start("[eeprom]\nmodel = 0\nwrite_protect = 1\n");
    std::vector<uint8_t> data(16, 0x00);
    // The write reports success, yet the content stays 0xFF.
    EXPECT_NE(sim.writeEeprom(0, 0, 0, 16, data.data()), 0);
    ASSERT_NE(sim.readEeprom(0, 0, 0, 16, data.data()), 0);
    EXPECT_EQ(data, std::vector<uint8_t>(16, 0xFF));
}

TEST_F(SimAbiTest, AbsentProgrammerArrivesWithEventThreeAndLeavesWithEventZero) {
    // With present = 0 the configuration is taken, but opening fails until plug is called.
    ASSERT_NE(sim.configure("[programmer]\npresent = 0\n"), 0);
    EXPECT_EQ(sim.openDevice(0), -1);
    sim.registerDeviceNotify(0, "", RecordEvent);
    // plug returns 1 only when it changes the state; the second call finds the programmer already
    // present.
    EXPECT_EQ(sim.plug(), 1);
    EXPECT_EQ(sim.plug(), 0) << "already plugged in";
    EXPECT_EQ(TakeEvents(sim), std::vector<uint32_t>{3});
    ASSERT_NE(sim.openDevice(0), -1);
    // 0x81 sets the stream mode the chip needs to see 0x9F as sent.
    sim.setStreamMode(0, 0x81);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF);
    EXPECT_EQ(sim.unplug(), 1);
    EXPECT_EQ(TakeEvents(sim), std::vector<uint32_t>{0});
    std::vector<uint8_t> id{0x9F, 0, 0, 0};
    EXPECT_EQ(sim.spiTransfer(0, 0x80, 4, id.data()), 0);
    // A cancelled notification hears nothing more.
    sim.registerDeviceNotify(0, "", nullptr);
    sim.plug();
    EXPECT_TRUE(TakeEvents(sim).empty());
}

TEST_F(SimAbiTest, NotificationArrivesOnAThreadOfTheLibrary) {
    // caller is static because the routine is a capture-less lambda converted to a plain function
    // pointer, which can reach only static state.
    static std::thread::id caller;
    sim.Start("");
    sim.registerDeviceNotify(0, "", [](uint32_t) { caller = std::this_thread::get_id(); });
    sim.unplug();
    sim.flushEvents();
    EXPECT_TRUE(caller != std::thread::id{}) << "the routine was called";
    EXPECT_TRUE(caller != std::this_thread::get_id());
}

// unplug_after_transfers = 3 counts SPI transfers and EEPROM calls alike: the two ID reads and the
// first EEPROM read are the three, the third still succeeds, and the removal follows with event 0.
TEST_F(SimAbiTest, UnplugAfterTransfersActsAsARemoval) {
    sim.registerDeviceNotify(0, "", RecordEvent);
    sim.Start("[faults]\nunplug_after_transfers = 3\n");
    TakeEvents(sim);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF);
    std::vector<uint8_t> buffer(16, 0x00);
    EXPECT_NE(sim.readEeprom(0, 1, 0, 16, buffer.data()), 0) << "EEPROM calls count too";
    EXPECT_EQ(TakeEvents(sim), std::vector<uint32_t>{0});
    // After the removal the EEPROM read and the open fail until plug is called.
    EXPECT_EQ(sim.readEeprom(0, 1, 0, 16, buffer.data()), 0);
    EXPECT_EQ(sim.openDevice(0), -1);
    sim.plug();
    EXPECT_EQ(TakeEvents(sim), std::vector<uint32_t>{3});
    ASSERT_NE(sim.openDevice(0), -1);
    sim.setStreamMode(0, 0x81);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xEF) << "the fault fires once";
}

TEST_F(SimAbiTest, FaultyConfigurationTextIsRefusedWithItsReason) {
    sim.Start("[spi]\njedec = C22018\n");
    // A refused text leaves the earlier configuration in force, and lastError names the offending
    // key.
    EXPECT_EQ(sim.configure("[spi]\nsize = 1000\n"), 0);
    EXPECT_NE(std::string(sim.lastError()).find("size"), std::string::npos) << sim.lastError();
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0xC2) << "the emulation stays as it was";
}

TEST_F(SimAbiTest, TheFileNamedByTheEnvironmentIsReadAgainAtEachOpen) {
    const auto path = TempPath("config.ini");
    std::ofstream(path) << "[spi]\njedec = 1F4701\n";
    ::setenv("CH341SIM_CONFIG", path.c_str(), 1);
    // With the variable set, a null text takes the configuration from the file it names.
    ASSERT_NE(sim.configure(nullptr), 0) << sim.lastError();
    ASSERT_NE(sim.openDevice(0), -1);
    sim.setStreamMode(0, 0x81);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0x1F);
    sim.closeDevice(0);

    // The file is rewritten between close and open, and the next open picks up the new JEDEC ID.
    std::ofstream(path) << "[spi]\njedec = 204016\n";
    ASSERT_NE(sim.openDevice(0), -1);
    sim.setStreamMode(0, 0x81);
    EXPECT_EQ(sim.Transfer({0x9F, 0, 0, 0})[1], 0x20);
    sim.closeDevice(0);

    std::ofstream(path) << "[spi]\njedec = nonsense\n";
    EXPECT_EQ(sim.openDevice(0), -1) << "a faulty file keeps the device from opening";
    ::unsetenv("CH341SIM_CONFIG");
    std::filesystem::remove(path);
    EXPECT_NE(sim.openDevice(0), -1) << "without a file the defaults serve";
}

TEST_F(SimAbiTest, ImagePersistsAcrossTwoProcesses) {
    const auto image = TempPath("flash.bin");
    const auto config = TempPath("session.ini");
    std::filesystem::remove(image);
    std::ofstream(config) << "[spi]\nsize = 131072\nimage = " << image.string() << "\n";
    const std::string session = std::string(CH341SIM_SESSION) + " " + config.string();
    // CH341SIM_SESSION runs in processes of its own: the first programs the image file, the second
    // verifies it, so the content has to survive in the file between them.
    ASSERT_EQ(std::system((session + " program").c_str()), 0);
    // The image file has the chip's full size of 131072 bytes.
    EXPECT_EQ(std::filesystem::file_size(image), 131072u);
    EXPECT_EQ(std::system((session + " verify").c_str()), 0);
    std::filesystem::remove(image);
    std::filesystem::remove(config);
}

TEST_F(SimAbiTest, WrongSizedImageIsRefused) {
    const auto image = TempPath("short.bin");
    std::ofstream(image) << "not a flash image";
    // A 17-byte file does not match the chip's size, so configure fails and the message quotes the
    // file's byte count.
    EXPECT_EQ(sim.configure(("[spi]\nimage = " + image.string() + "\n").c_str()), 0);
    EXPECT_NE(std::string(sim.lastError()).find("holds 17 bytes"), std::string::npos) << sim.lastError();
    std::filesystem::remove(image);
}
