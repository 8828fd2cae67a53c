// Several programmers in the main window: the chooser in the status bar and the programmer it picks.
#include "MainWindowFixture.h"

#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

// Two simulated programmers with identical chip sections, [spi] for device 0 and [device1.spi] for
// device 1, so only the flash contents that PutFlash writes tell them apart.
const char* const TwoProgrammers = "[programmer]\ndevices = 2\n"
                                   "[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n"
                                   "[device1.spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n";

class ProgrammerChooserTest : public MainWindowTest {
protected:
    // Hands simulator control back to device 0 after the base teardown, so the next test's
    // ch341sim calls do not address a device this test left selected; the result is ignored.
    void TearDown() override {
        MainWindowTest::TearDown();
        (void)ch341sim_control_device(0);
    }
    QComboBox* Chooser() { return Find<QComboBox>("cbProgrammer"); }
    // The first bytes of device Index's flash become Bytes.
    static void PutFlash(uint32_t Index, std::vector<uint8_t> Bytes) {
        // Control must point at Index before the write, since ch341sim_flash_write takes no device
        // argument; it is then returned to device 0, the device the other calls here expect.
        ASSERT_NE(ch341sim_control_device(Index), 0);
        ASSERT_NE(ch341sim_flash_write(0, static_cast<uint32_t>(Bytes.size()), Bytes.data()), 0);
        ASSERT_NE(ch341sim_control_device(0), 0);
    }
    uint8_t ReadFirstByte() {
        // Clearing byte 0 first keeps a value left by an earlier read from passing for this one.
        Window->Editor().Core().SetByte(0, 0x00);
        QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
        return Window->Editor().Core().GetByte(0);
    }
};

TEST_F(ProgrammerChooserTest, OneProgrammerNeedsNoChooser) {
    Start();
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_TRUE(Chooser()->isHidden());
    EXPECT_EQ(Chooser()->parentWidget(), Window->statusBar());
}

TEST_F(ProgrammerChooserTest, TheChooserAppearsWithTwoAndPicksTheProgrammerTheOperationsUse) {
    // The simulator layout is set before PutFlash and Start, which both use it.
    Simulator(TwoProgrammers);
    PutFlash(0, {0x00, 0x01});
    PutFlash(1, {0xA5, 0x5A});
    Start();
    ASSERT_FALSE(Chooser()->isHidden());
    ASSERT_EQ(Chooser()->count(), 2);
    EXPECT_EQ(Chooser()->itemText(0), QString::fromUtf8("编程器 0: sim:0"));
    EXPECT_EQ(Chooser()->itemText(1), QString::fromUtf8("编程器 1: sim:1"));
    EXPECT_EQ(Chooser()->currentIndex(), 0);
    SelectW25Q80();
    EXPECT_EQ(ReadFirstByte(), 0x00) << "device 0 until another is chosen";

    Choose("cbProgrammer", QString::fromUtf8("编程器 1: sim:1"));
    EXPECT_EQ(Status(), QString::fromUtf8("设备连接状态: 已连接."));
    EXPECT_EQ(ReadFirstByte(), 0xA5) << "the chip operations run on the programmer chosen";
    // The choice is saved to Config.ini as ProgrammerIndex, and the next Start picks it up again.
    EXPECT_NE(ReadFile(Folder / "Config.ini").find("ProgrammerIndex=1"), std::string::npos);

    // The next start takes the programmer chosen last.
    Start();
    EXPECT_EQ(Chooser()->currentIndex(), 1);
    SelectW25Q80();
    EXPECT_EQ(ReadFirstByte(), 0xA5);

    // With that programmer gone, the one left serves and the chooser goes away.
    Simulator("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n");
    PutFlash(0, {0x3C});
    Start();
    EXPECT_TRUE(Chooser()->isHidden());
    SelectW25Q80();
    EXPECT_EQ(ReadFirstByte(), 0x3C);
}

} // namespace
