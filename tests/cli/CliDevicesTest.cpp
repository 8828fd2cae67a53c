// Several programmers from the command line: devices, --device, and two programs on two programmers at
// once, against the emulated programmer with several devices.
#include "CliRun.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test works in a folder of its own under the temp directory, named after the process id and
// the test, and every run of the program reads the emulator's settings from sim.ini in that
// folder.
class CliDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-devices-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        // The default bench has two programmers; only the second gets a serial, so the listing of
        // the first ends in an empty serial column.
        SimConfig("[programmer]\ndevices = 2\n[device1.programmer]\nserial = BENCH-2\n");
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // ofstream truncates, so each call replaces the whole of sim.ini and the next Run sees only
    // the new text.
    void SimConfig(const std::string& Text) const { std::ofstream(Folder / "sim.ini") << Text; }

    // Runs vellcrest-cli on the emulated programmer; Name keeps the outputs of runs at the same time apart.
    TRun Run(const std::string& Arguments, const std::string& Name = "run") const {
        // The driver option comes before the caller's arguments, so every command in these tests
        // talks to the emulated programmer.
        return RunCli(Folder, "CH341SIM_CONFIG='" + (Folder / "sim.ini").string() + "'",
                      "--driver CH341SIM.DLL " + Arguments, Name);
    }

    std::filesystem::path Folder;
};

TEST_F(CliDevicesTest, DevicesListsTheProgrammersPresent) {
    auto run = Run("devices");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Each line is index, path and serial separated by tabs; device 0 has no serial, hence the tab
    // right before its newline.
    EXPECT_EQ(run.Out, "0\tsim:0\t\n1\tsim:1\tBENCH-2\n");

    for (const char* arguments : {"--json devices", "devices --json"}) {
        SCOPED_TRACE(arguments);
        run = Run(arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const auto objects = JsonLines(run.Out);
        ASSERT_EQ(objects.size(), 2u) << run.Out;
        // Qt keeps every JSON number as a double, so isDouble tells a numeric index from one
        // written as a string.
        EXPECT_TRUE(objects[0]["index"].isDouble()) << "the index is a number";
        EXPECT_EQ(objects[0]["index"].toInt(), 0);
        EXPECT_EQ(objects[0]["path"].toString(), "sim:0");
        EXPECT_EQ(objects[0]["serial"].toString(), "");
        EXPECT_EQ(objects[1]["index"].toInt(), 1);
        EXPECT_EQ(objects[1]["serial"].toString(), "BENCH-2");
    }

    // A programmer pulled out is not listed; with none there, the exit status says so.
    SimConfig("[programmer]\ndevices = 2\n[device1.programmer]\npresent = 0\n");
    EXPECT_EQ(Run("devices").Out, "0\tsim:0\t\n");
    SimConfig("[programmer]\npresent = 0\n");
    run = Run("devices");
    // Exit 3 with nothing on stdout is what tells a script that no programmer is attached at all.
    EXPECT_EQ(run.Status, 3);
    EXPECT_EQ(run.Out, "");
    // A stray word after devices is a usage error, exit 2, not the missing-programmer status.
    EXPECT_EQ(Run("devices extra").Status, 2) << "devices takes no words";
}

TEST_F(CliDevicesTest, ADeviceBeyondThePresentOnesExitsThreeWithTheList) {
    // Every command that talks to a programmer is tried, so each path through --device must reject
    // index 2 when only 0 and 1 exist.
    for (const char* command : {"status", "detect", "read x.bin --chip W25Q64FV", "erase --chip W25Q64FV",
                                "sr --chip W25Q64FV", "selftest"}) {
        SCOPED_TRACE(command);
        const TRun run = Run(std::string(command) + " --device 2");
        EXPECT_EQ(run.Status, 3) << run.Out << run.Err;
        EXPECT_NE(run.Err.find("no programmer with device index 2"), std::string::npos) << run.Err;
        // The list on stderr is the devices listing with each line indented by two spaces.
        EXPECT_NE(run.Err.find("\n  0\tsim:0\t\n  1\tsim:1\tBENCH-2"), std::string::npos) << run.Err;
    }
    const TRun json = Run("--json status --device 7");
    EXPECT_EQ(json.Status, 3);
    const auto objects = JsonLines(json.Out);
    ASSERT_EQ(objects.size(), 1u) << json.Out;
    EXPECT_EQ(objects[0]["result"].toString(), "no-programmer");
    EXPECT_EQ(objects[0]["exit"].toInt(), 3);
    ASSERT_EQ(objects[0]["devices"].toArray().size(), 2);
    EXPECT_EQ(objects[0]["devices"].toArray()[1].toObject()["serial"].toString(), "BENCH-2");

    EXPECT_EQ(Run("status --device 1").Status, 0) << "device 1 is there";
    // Malformed indices are usage errors (2), unlike a well-formed index with no programmer behind
    // it (3); the last value is larger than a 32-bit int holds.
    for (const char* index : {"one", "-1", "", "1x", "99999999999"})
        EXPECT_EQ(Run(std::string("status --device '") + index + "'").Status, 2) << index;
    SimConfig("[programmer]\npresent = 0\n");
    // With no programmer present, the message says none is present rather than listing an empty
    // set.
    const TRun none = Run("status --device 0");
    EXPECT_EQ(none.Status, 3);
    EXPECT_NE(none.Err.find("no programmer is present"), std::string::npos) << none.Err;
}

// Two programs at the same time, each on its own programmer with its own image: the emulated clock keeps
// pace with the wall (realtime), so the two reads overlap.
TEST_F(CliDevicesTest, TwoReadsAtOnceOnTwoDevicesEachGetTheirOwnImage) {
    // Both programmers get the same chip IDs and size; [spi] configures device 0 and [device1.spi]
    // device 1, each with its own image file.
    const std::string chip = "jedec = 0E4010\nrems = 0E05\nsize = 65536\n";
    SimConfig("[programmer]\ndevices = 2\nrealtime = 1\n[spi]\n" + chip +
              "image = " + (Folder / "zero.bin").string() + "\n[device1.spi]\n" + chip +
              "image = " + (Folder / "one.bin").string() + "\n");
    std::string images[2];
    for (int device = 0; device < 2; ++device) {
        images[device].resize(65536);
        // Different multipliers make the two images differ: at i = 2 device 0 holds 14 and device
        // 1 holds 27, so a read from the wrong programmer cannot match.
        for (size_t i = 0; i < images[device].size(); ++i)
            images[device][i] = static_cast<char>(i * (device == 0 ? 7 : 13) + device);
        std::ofstream(Folder / (device == 0 ? "zero.bin" : "one.bin"), std::ios::binary) << images[device];
    }
    // The run name read0 or read1 keeps the .out and .err files of the two runs apart, and the
    // saved file carries the same name.
    auto read = [this](int device) {
        const std::string name = "read" + std::to_string(device);
        return Run("read '" + (Folder / (name + ".bin")).string() + "' --chip ACE25AC512G --device " +
                       std::to_string(device),
                   name);
    };
    // launch::async starts each run on its own thread at once; with realtime set, each read lasts
    // long enough for the two to overlap.
    auto first = std::async(std::launch::async, read, 0);
    auto second = std::async(std::launch::async, read, 1);
    // get waits for each thread in turn; runs[0] is the device 0 run whichever one finishes first.
    const TRun runs[2] = {first.get(), second.get()};
    for (int device = 0; device < 2; ++device) {
        SCOPED_TRACE(device);
        ASSERT_EQ(runs[device].Status, 0) << runs[device].Out << runs[device].Err;
        EXPECT_TRUE(ReadFile(Folder / ("read" + std::to_string(device) + ".bin")) == images[device]);
    }
    // The source images are compared too, so a read that wrote back into its image would show
    // here.
    EXPECT_TRUE(ReadFile(Folder / "zero.bin") == images[0]) << "reading changed no image";
    EXPECT_TRUE(ReadFile(Folder / "one.bin") == images[1]);
}

} // namespace
