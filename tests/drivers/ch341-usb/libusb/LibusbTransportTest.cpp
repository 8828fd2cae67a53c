// The libusb transport and the driver above it, through the real libusb against a CH341A in a umockdev
// test bed: the usbdevfs requests libusb makes are answered by the fake chip.
#include "LibusbTransport.h"
#include "Ch341Driver.h"
#include "Ch341Wire.h"
#include "SpiFrame.h"
#include "TestPattern.h"
#include "UsbTestBed.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 0x80 selects the first chip-select line, while 0x81 below is a stream-mode value (MSB first),
// not a chip select.
constexpr uint32_t ChipSelect0 = 0x80;
constexpr uint32_t MsbFirst = 0x81;
constexpr uint8_t ReadData = 0x03;
// Only a bound against a hang when something is broken; nothing here waits this long when it works.
constexpr auto Patience = std::chrono::seconds(30);

// Presence reports as the transport delivers them.
class TPresenceLog {
public:
    TCh341Transport::TPresenceSink Sink() {
        // The sink captures this log, so the log must outlive the registration; tests end it with
        // Watch({}) first.
        return [this](bool arrived) {
            std::lock_guard lock(mutex_);
            events_.push_back(arrived);
            changed_.notify_all();
        };
    }
    // Waits for a report of the kind; true when it came.
    bool Await(bool arrived) {
        std::unique_lock lock(mutex_);
        // The predicate also finds reports that came before the call, which is why tests Clear the
        // log before waiting for a new one.
        return changed_.wait_for(lock, Patience, [&] {
            return std::find(events_.begin(), events_.end(), arrived) != events_.end();
        });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> events_;
};

class LibusbTransportTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TUsbTestBed::Available()) << "run this test under umockdev-wrapper";
        Start({});
    }

    // The driver holds the transport and the transport uses the test bed, so they are torn down in
    // that order before new ones are built.
    void Start(const TFakeConfig& config, TLibusbGrace grace = {}) {
        driver_.reset();
        transport_.reset();
        bed_.reset(); // one test bed at a time: each one points umockdev at its own folder
        bed_ = std::make_unique<TUsbTestBed>(config);
        transport_ = std::make_unique<TLibusbTransport>(grace);
        // The driver runs on the fake chip's clock, so its time-outs and sleeps follow that clock.
        driver_ = std::make_unique<TCh341Driver>(*transport_, bed_->Chip().Clock());
    }

    void OpenDriver() {
        ASSERT_EQ(driver_->Open().status, TOpenStatus::Opened);
        // With MSB-first mode set, read buffers hold the bytes exactly as the flash sends them.
        ASSERT_TRUE(driver_->SetStreamMode(MsbFirst));
    }

    std::vector<uint8_t> ReadFrame(uint32_t address, std::size_t length, bool* ok) {
        std::vector<uint8_t> frame(length, 0xFF);
        frame[0] = ReadData;
        frame[1] = static_cast<uint8_t>(address >> 16);
        frame[2] = static_cast<uint8_t>(address >> 8);
        frame[3] = static_cast<uint8_t>(address);
        *ok = driver_->SpiTransfer(ChipSelect0, static_cast<uint32_t>(length), frame.data());
        return frame;
    }

    std::unique_ptr<TUsbTestBed> bed_;
    std::unique_ptr<TLibusbTransport> transport_;
    std::unique_ptr<TCh341Driver> driver_;
};

TEST_F(LibusbTransportTest, OpensAndClaimsWithAndWithoutAKernelDriverBound) {
    // The claim and release must work both ways. When the kernel has a driver bound, it is
    // detached on open and attached again on close.
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        Start({});
        bed_->Usbfs().BindKernelDriver(bound);
        const TOpenResult opened = transport_->Open();
        ASSERT_EQ(opened.status, TOpenStatus::Opened) << opened.detail;
        EXPECT_TRUE(transport_->CanOpen());
        auto counts = bed_->Usbfs().Counts();
        EXPECT_EQ(counts.claims, 1);
        EXPECT_EQ(counts.detaches, bound ? 1 : 0);
        transport_->Close();
        counts = bed_->Usbfs().Counts();
        EXPECT_EQ(counts.releases, 1);
        EXPECT_EQ(counts.attaches, bound ? 1 : 0) << "the kernel's driver is given back";
        // Every usbdevfs request libusb made is one the test bed knows how to answer.
        EXPECT_EQ(counts.unknownIoctls, 0u);
    }
}

TEST_F(LibusbTransportTest, ALongestSpiTransferReadsTheFlash) {
    OpenDriver();
    const std::size_t length = ch341::MaxSpiTransfer; // 3937 bytes: 127 data segments, 127 IN transfers
    const std::vector<uint8_t> content = Pattern(length - 4, 3);
    bed_->Chip().Flash().WriteContent(0x10000, static_cast<uint32_t>(content.size()), content.data());
    bool ok = false;
    const std::vector<uint8_t> frame = ReadFrame(0x10000, length, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), frame.begin() + 4));
    EXPECT_EQ(bed_->Chip().Stalls(), 0u) << "every answer had an IN transfer waiting";
    // Once the transfer ends, no URB is left with the kernel.
    EXPECT_EQ(bed_->Usbfs().Counts().pending, 0u);
}

TEST_F(LibusbTransportTest, EepromWriteAndReadBack) {
    TFakeConfig config;
    config.eeprom.model = 6; // 24C64: 2 address bytes, 32-byte pages
    Start(config);
    OpenDriver();
    const std::vector<uint8_t> data = Pattern(300, 6);
    // 0x1F0 sits 16 bytes short of a 32-byte page boundary, so the 300 bytes span ten pages (16 +
    // 8 × 32 + 28). The data is checked both straight from the chip's memory and by reading it
    // back through the driver.
    ASSERT_TRUE(driver_->WriteEeprom(6, 0x1F0, 300, data.data()));
    std::vector<uint8_t> stored(300);
    bed_->Chip().I2c().Chip().ReadContent(0x1F0, 300, stored.data());
    EXPECT_EQ(stored, data);
    std::vector<uint8_t> read(300);
    ASSERT_TRUE(driver_->ReadEeprom(6, 0x1F0, 300, read.data()));
    EXPECT_EQ(read, data);
}

TEST_F(LibusbTransportTest, AChipThatStopsAnsweringTimesOutAndEveryUrbComesBack) {
    OpenDriver();
    // The first value is cut to 200 ms, in the same unit as the removal test below, so a chip that
    // never answers fails quickly.
    driver_->SetTimeouts({200, 25000, 20});
    bed_->Chip().StopAnsweringAfter(0);
    bool ok = true;
    const std::vector<uint8_t> frame = ReadFrame(0, 600, &ok);
    EXPECT_FALSE(ok);
    // Index 4 is the first data byte after the four command bytes.
    EXPECT_EQ(frame[4], 0xFF) << "a failed transfer leaves the buffer alone";
    const auto counts = bed_->Usbfs().Counts();
    // The exchange cancelled its URBs and then waited for them to come back.
    EXPECT_GT(counts.discards, 0);
    EXPECT_EQ(counts.pending, 0u) << "the exchange waited for its cancelled transfers";

    // Answering again, the chip's leftovers are drained and the next transfer is right.
    bed_->Chip().Resume();
    const std::vector<uint8_t> content = Pattern(60, 9);
    bed_->Chip().Flash().WriteContent(0x200, 60, content.data());
    const std::vector<uint8_t> again = ReadFrame(0x200, 64, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), again.begin() + 4));
}

TEST_F(LibusbTransportTest, CancelledTransfersThatNeverEndAreLeftWithoutTouchingTheCallersMemory) {
    // A short grace for cancelled URBs lets the exchange give up on ones the kernel never returns.
    Start({}, TLibusbGrace{std::chrono::milliseconds(50), std::chrono::milliseconds(200)});
    OpenDriver();
    bed_->Usbfs().HoldDiscardedUrbs(true);
    bed_->Chip().StopAnsweringAfter(0);

    // This buffer is freed while its URB is still pending, so any late write into the caller's
    // memory would hit freed memory.
    auto gone = std::make_unique<std::array<uint8_t, 32>>();
    std::array<uint8_t, 32> kept{};
    kept.fill(0x55);
    std::array<TBulkTransfer, 2> transfers{TBulkTransfer{TBulkTransfer::TDirection::In, gone->data(), 32, 0},
                                           TBulkTransfer{TBulkTransfer::TDirection::In, kept.data(), 32, 0}};
    EXPECT_FALSE(transport_->Exchange(transfers, 100));
    EXPECT_EQ(bed_->Usbfs().Counts().pending, 2u) << "the URBs are still with the kernel";
    gone.reset();

    // The kernel gives them back late, filled; libusb completes them while handling later events.
    bed_->Usbfs().HoldDiscardedUrbs(false);
    bed_->Usbfs().ReleaseHeld(0xAA);
    bed_->Chip().Resume();
    // A pin-release frame serves as a plain next exchange, during which libusb handles the held
    // URBs' late completions.
    const std::vector<uint8_t> pins = TSpiFrame::DisablePins();
    std::array<TBulkTransfer, 1> next{
        TBulkTransfer{TBulkTransfer::TDirection::Out, const_cast<uint8_t*>(pins.data()), pins.size(), 0}};
    EXPECT_TRUE(transport_->Exchange(next, 1000));
    EXPECT_EQ(bed_->Usbfs().Counts().pending, 0u);
    EXPECT_EQ(kept, (std::array<uint8_t, 32>{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                             0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                             0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}))
        << "a late completion writes into the transport's own buffers";
}

TEST_F(LibusbTransportTest, RemovalInTheMiddleOfATransferEndsItAtOnce) {
    OpenDriver();
    // The time-out is set to Patience, so only the removal can end the transfer well before that.
    driver_->SetTimeouts({static_cast<unsigned>(std::chrono::milliseconds(Patience).count()), 25000, 20});
    bed_->Chip().StopAnsweringAfter(3);
    std::thread puller([this] {
        // Pulled while the transfer's URBs wait for answers that do not come.
        while (bed_->Usbfs().Counts().pending == 0)
            std::this_thread::yield();
        bed_->Unplug();
    });
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    (void)ReadFrame(0, 1000, &ok);
    const auto took = std::chrono::steady_clock::now() - start;
    puller.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(took, Patience) << "ended by the removal, not by the time-out";
    // After removal the programmer is gone, so opening it finds nothing.
    EXPECT_EQ(transport_->Open().status, TOpenStatus::NotFound);
}

TEST_F(LibusbTransportTest, HotplugReportsDepartureAndArrival) {
    OpenDriver();
    TPresenceLog log;
    transport_->Watch(log.Sink());
    bed_->Unplug();
    EXPECT_TRUE(log.Await(false));
    // The driver is closed before the replug, and the log is cleared so that only a fresh arrival
    // satisfies the wait.
    driver_->Close();
    log.Clear();
    bed_->Plug();
    EXPECT_TRUE(log.Await(true));
    // Unregistering before the log goes out of scope keeps the sink from reaching a destroyed log.
    transport_->Watch({});
    OpenDriver();
}

TEST_F(LibusbTransportTest, AProgrammerPresentWhenWatchingStartsIsReportedWhileNoneIsOpen) {
    TPresenceLog log;
    transport_->Watch(log.Sink());
    EXPECT_TRUE(log.Await(true)) << "plugged in before the registration, seen without a replug";
    transport_->Watch({});
}

TEST_F(LibusbTransportTest, TheCommandLineSelfTestAgreesThroughLibusb) {
#ifndef CLI_PATH
    GTEST_SKIP() << "vellcrest-cli is not part of this build";
#else
    TFakeConfig config;
    config.eepromPresent = false; // an SPI flash alone in the socket
    Start(config);
    // With the transport gone, this process holds no claim, so the child process can open the
    // programmer.
    transport_.reset();
    // The program runs in a process of its own that inherits the preload and the test bed; its usbdevfs
    // requests come back to this process's handler. A sanitized program is told not to insist on its
    // runtime coming before the preload.
    const std::string out = testing::TempDir() + "selftest-" + std::to_string(getpid()) + ".txt";
    const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" '" CLI_PATH
                                "' --driver USBIOX.DLL selftest >'" +
                                out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(out.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    for (const char* line : {"     USB: 1a86:5512 on bus 1 device 2, port path 1-1, release 3.04\n",
                             "ok   JEDEC ID read three times: EF 40 17, EF 40 17, EF 40 17 (equal)\n",
                             "ok   the first 65536 bytes read twice: equal\n",
                             "ok   EEPROM probe of the empty I2C socket: no answer, as it should be\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line << text.str();
#endif
}

// Two programmers on the bus, as two processes would use them: each transport lists both by port, opens
// the one of its index and claims nothing of the other.
TEST_F(LibusbTransportTest, TwoProgrammersAreListedByPortAndEachIndexClaimsOnlyItsOwn) {
    TFakeConfig otherChip;
    otherChip.spi.jedec = {0xC2, 0x20, 0x17};
    // Added at port 3, it is listed after the first programmer's port 1, as 1-3.
    TFakeCh341& second = bed_->AddProgrammer(otherChip, 3);
    driver_.reset();
    // A new transport built while both programmers are on the bus lists them both.
    transport_ = std::make_unique<TLibusbTransport>(); // one that starts with both on the bus
    const std::vector<TPresentProgrammer> present = transport_->Programmers();
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[0].path, "1-1");
    EXPECT_EQ(present[1].path, "1-3");
    EXPECT_EQ(present[0].serial, "") << "a CH341A has no serial number string";

    auto readId = [](TCh341Driver& driver) {
        std::array<uint8_t, 4> id{0x9F, 0, 0, 0};
        EXPECT_TRUE(driver.SpiTransfer(ChipSelect0, 4, id.data()));
        return id[1];
    };
    // Index 1 opens only the second programmer; the first one's claim count stays at zero.
    transport_->Select(1);
    TCh341Driver onSecond(*transport_, second.Clock());
    ASSERT_EQ(onSecond.Open().status, TOpenStatus::Opened);
    ASSERT_TRUE(onSecond.SetStreamMode(MsbFirst));
    EXPECT_EQ(bed_->Usbfs().Counts().claims, 0) << "the first programmer is left alone";
    EXPECT_EQ(bed_->ExtraUsbfs(0).Counts().claims, 1);

    // A second transport at its default index opens the first programmer alongside.
    TLibusbTransport another; // as another process would have it
    TCh341Driver onFirst(another, bed_->Chip().Clock());
    ASSERT_EQ(onFirst.Open().status, TOpenStatus::Opened) << "the first programmer is free to take";
    ASSERT_TRUE(onFirst.SetStreamMode(MsbFirst));
    // Alternating reads return each chip's own first ID byte, so the two handles do not cross.
    EXPECT_EQ(readId(onSecond), 0xC2);
    EXPECT_EQ(readId(onFirst), 0xEF);
    EXPECT_EQ(readId(onSecond), 0xC2);
    onFirst.Close();
    onSecond.Close();

    // An index past both programmers is neither openable nor found.
    transport_->Select(2);
    EXPECT_EQ(transport_->Open().status, TOpenStatus::NotFound);
    EXPECT_FALSE(transport_->CanOpen());
}

TEST_F(LibusbTransportTest, TheCommandLineListsAndChoosesProgrammersThroughLibusb) {
#ifndef CLI_PATH
    GTEST_SKIP() << "vellcrest-cli is not part of this build";
#else
    TFakeConfig otherChip;
    otherChip.spi.jedec = {0xC2, 0x20, 0x17};
    (void)bed_->AddProgrammer(otherChip, 3);
    driver_.reset();
    transport_.reset();
    auto run = [](const std::string& arguments) {
        const std::string out = testing::TempDir() + "devices-" + std::to_string(getpid()) + ".txt";
        const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" '" CLI_PATH
                                    "' --driver USBIOX.DLL " +
                                    arguments + " >'" + out + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(out.c_str());
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    };
    // Each line holds the index, a tab, the port path, a tab and the serial (empty here).
    EXPECT_EQ(run("devices"), (std::pair{0, std::string("0\t1-1\t\n1\t1-3\t\n")}));
    const auto [status, said] = run("status --device 1");
    EXPECT_EQ(status, 0);
    EXPECT_NE(said.find("JEDEC ID: C2 20 17"), std::string::npos) << said;
    // Asking for an index with no programmer makes the command exit with status 3.
    EXPECT_EQ(run("status --device 2").first, 3);
#endif
}

} // namespace
