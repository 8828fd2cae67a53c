// The status-register dialog of the main window, against the emulated W25Q80BV with SR2 and SR3.
#include "MainWindowFixture.h"
#include "TFrmStatusReg.h"
#include "TLogPanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class StatusRegisterDialogTest : public MainWindowTest {
protected:
    // Opens the dialog from the Operation menu and runs Steps on it while it is shown.
    void WithDialog(const std::function<void(TFrmStatusReg&)>& Steps) {
        // The dialog is modal, so trigger() below returns only once it closes; a zero-delay timer
        // fires inside the dialog's own event loop, which is where the shown dialog can be
        // reached.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            // While the dialog is up it is the active modal widget; if something else or nothing
            // is, the cast gives null and the test fails here.
            auto* dialog = qobject_cast<TFrmStatusReg*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "the dialog did not open";
                return;
            }
            Steps(*dialog);
            // ran becomes true only after every step has returned, and reject() closes the dialog
            // so trigger() can return; the check after trigger() catches a timer that never got to
            // Steps.
            ran = true;
            dialog->reject();
        });
        Find<QAction>("mStatusReg")->trigger();
        EXPECT_TRUE(ran);
    }
    // EXPECT rather than ASSERT: a missing box reports its object name and the caller gets null.
    static QCheckBox* Bit(TFrmStatusReg& Dialog, const char* Name) {
        auto* check = Dialog.findChild<QCheckBox*>(QString::fromLatin1(Name));
        EXPECT_NE(check, nullptr) << Name;
        return check;
    }
    static void Click(TFrmStatusReg& Dialog, const char* Button) {
        Dialog.findChild<QPushButton*>(QString::fromLatin1(Button))->click();
    }
    void Chip(const std::string& Status) {
        // sr2 and sr3 give the emulated chip its second and third status registers, and Status
        // adds the register values for one test. Start must come before the chip is selected in
        // the window.
        Simulator("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\nsr2 = 1\nsr3 = 1\n" + Status);
        Start();
        SelectW25Q80();
        Settle();
    }
    // A 25LC640 (8 KiB) in the SPI socket, chosen in the cascade.
    void Eeprom(const std::string& Status) {
        // The three combo boxes are set in cascade order: type, maker, then model.
        Simulator("[spi_eeprom]\nmodel = 25LC640\n" + Status);
        Start();
        Choose("cbChipType", "25 EEPROM");
        Choose("cbManufacture", "Microchip");
        Choose("cbChipName", "25LC640");
        Settle();
    }
};

TEST_F(StatusRegisterDialogTest, ShowsTheBitsAndTheRangeAndRemovesProtection) {
    // 0x0C sets bits 2 and 3, BP0 and BP1, so BP=3, and 0x02 in SR2 is QE. BP=3 on this 1 MiB part
    // protects the top quarter: 0x100000 - 0x040000 = 0x0C0000, up to 0x0FFFFF.
    Chip("status = 0x0C\nstatus2 = 0x02\n");
    WithDialog([&](TFrmStatusReg& dialog) {
        EXPECT_TRUE(Bit(dialog, "SR1_BP0")->isChecked());
        EXPECT_TRUE(Bit(dialog, "SR1_BP1")->isChecked());
        EXPECT_FALSE(Bit(dialog, "SR1_BP2")->isChecked());
        EXPECT_TRUE(Bit(dialog, "SR2_QE")->isChecked());
        EXPECT_FALSE(Bit(dialog, "SR1_BUSY")->isEnabled()) << "the chip's own bits are not for writing";
        EXPECT_FALSE(Bit(dialog, "SR1_TB")->toolTip().isEmpty());
        const QString range = dialog.findChild<QLabel*>("LblRange")->text();
        EXPECT_TRUE(range.contains("BP=3")) << range.toStdString();
        EXPECT_TRUE(range.contains("0x0C0000-0x0FFFFF")) << range.toStdString();

        // Remove protection clears the BP bits in the dialog and on the chip while QE stays, which
        // is why SR1 reads 0x00 after the dialog closes and one information box names the BP=3 it
        // removed.
        Click(dialog, "BtnUnprotect");
        EXPECT_FALSE(Bit(dialog, "SR1_BP0")->isChecked());
        EXPECT_TRUE(Bit(dialog, "SR2_QE")->isChecked()) << "QE is not protection";
    });
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Information);
    EXPECT_NE(Boxes[0].Text.find("BP=3"), std::string::npos) << Boxes[0].Text;
}

TEST_F(StatusRegisterDialogTest, WriteAsksFirstAndLockBitsAskAgain) {
    Chip("");
    WithDialog([&](TFrmStatusReg& dialog) {
        Bit(dialog, "SR1_BP2")->setChecked(true);
        // Answers feeds the yes/no questions in order; as the two writes show, 1 cancels and 0
        // goes ahead.
        Answers = {1}; // cancelled: nothing is written
        Click(dialog, "BtnWrite");
        EXPECT_EQ(ch341sim_flash_status(), 0x00);
        Answers = {0};
        Click(dialog, "BtnWrite");
        // BP2 is bit 4, so the chip holds 0x10, BP=4, and the range grows to the upper half,
        // 0x080000-0x0FFFFF.
        EXPECT_EQ(ch341sim_flash_status(), 0x10);
        EXPECT_TRUE(dialog.findChild<QLabel*>("LblRange")->text().contains("0x080000-0x0FFFFF"));

        Bit(dialog, "SR2_LB1")->setChecked(true);
        Answers = {0, 1}; // write, then refuse the permanent lock
        Click(dialog, "BtnWrite");
        // Questions counts every question so far: one for each of the two earlier writes, then two
        // for this one, the write and then the lock bit, which is the fourth.
        ASSERT_EQ(Questions.size(), 4u);
        EXPECT_NE(Questions[3].Text.find("SR2.LB1"), std::string::npos) << Questions[3].Text;
        // ReadChip reloads the boxes from the chip, so the check below shows what was written and
        // not the box the test ticked.
        dialog.ReadChip();
        EXPECT_FALSE(Bit(dialog, "SR2_LB1")->isChecked()) << "the lock bit was set without the second yes";

        Bit(dialog, "SR2_LB1")->setChecked(true);
        Answers = {0, 0};
        Click(dialog, "BtnWrite");
        dialog.ReadChip();
        EXPECT_TRUE(Bit(dialog, "SR2_LB1")->isChecked());
    });
    // The whole flow raised questions only, with no information or error box.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
}

TEST_F(StatusRegisterDialogTest, AValueTheWpPinKeepsOutIsReportedWithBothValues) {
    // 0x8C is bit 7 plus BP0 and BP1; with wp_pin = 0 the emulated chip refuses status writes, so
    // clearing BP0 asks for 0x88 while the chip keeps 0x8C.
    Chip("status = 0x8C\nwp_pin = 0\n");
    WithDialog([&](TFrmStatusReg& dialog) {
        Bit(dialog, "SR1_BP0")->setChecked(false);
        Answers = {0};
        Click(dialog, "BtnWrite");
        EXPECT_TRUE(Bit(dialog, "SR1_BP0")->isChecked()) << "shows what the chip holds";
        // Remove protection is refused the same way; its box is the second one, naming WP.
        Click(dialog, "BtnUnprotect");
    });
    ASSERT_EQ(Boxes.size(), 2u);
    // The failed write's error box quotes both the value asked for and the one read back.
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_NE(Boxes[0].Text.find("0x88"), std::string::npos) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find("0x8C"), std::string::npos) << Boxes[0].Text;
    EXPECT_NE(Boxes[1].Text.find("WP"), std::string::npos) << Boxes[1].Text;
    EXPECT_EQ(ch341sim_flash_status(), 0x8C);
}

// The protection an erase removed is in the log line too, not only in the box that goes away.
TEST_F(StatusRegisterDialogTest, TheProtectionAnEraseRemovedIsInTheLog) {
    Chip("status = 0x0C\n");
    // BtnClean erases the chip, which also clears the protection that status 0x0C set; the read
    // after it makes the log's second line.
    QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    // Exactly two log lines: the erase, whose message names the removed BP=3, and the read.
    const QStringList lines = Window->findChild<TLogPanel*>("LogPanel")->Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" erase chip=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("message=\"写保护 BP=3 已解除")) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].contains("message="))
        << "the read after it removed nothing: " << lines[1].toStdString();
}

// A 25-series EEPROM's one status register: BP0/BP1 and WPEN shown as the chip holds them (opening the
// dialog changes nothing), cleared only by Remove protection, which says what it removed.
TEST_F(StatusRegisterDialogTest, A25EepromShowsBpAndWpenAndRemovesThemWhenAsked) {
    // On this EEPROM 0x8C is WPEN (bit 7), BP1 (bit 3) and BP0 (bit 2), as the 0x84 after clearing
    // BP1 confirms. BP=3 covers all 8 KiB, 0x000000-0x001FFF.
    Eeprom("status = 0x8C\n");
    // The Operation menu entry must be enabled for a 25 EEPROM before the dialog can open from it.
    ASSERT_TRUE(Find<QAction>("mStatusReg")->isEnabled());
    WithDialog([&](TFrmStatusReg& dialog) {
        EXPECT_EQ(ch341sim_flash_status(), 0x8C) << "reading clears nothing";
        for (const char* bit : {"SR_BP0", "SR_BP1", "SR_WPEN"})
            EXPECT_TRUE(Bit(dialog, bit)->isChecked()) << bit;
        for (const char* own : {"SR_WIP", "SR_WEL"})
            EXPECT_FALSE(Bit(dialog, own)->isEnabled()) << own;
        EXPECT_TRUE(Bit(dialog, "SR_WPEN")->isEnabled());
        EXPECT_NE(Bit(dialog, "SR_WPEN")->toolTip(), Bit(dialog, "SR_BP0")->toolTip());
        const QString range = dialog.findChild<QLabel*>("LblRange")->text();
        EXPECT_TRUE(range.contains("BP=3")) << range.toStdString();
        EXPECT_TRUE(range.contains("0x000000-0x001FFF")) << range.toStdString();

        Bit(dialog, "SR_BP1")->setChecked(false);
        Answers = {0};
        Click(dialog, "BtnWrite");
        // 0x8C less BP1's 0x08 is 0x84, BP=1, which covers the top quarter of 0x2000 bytes:
        // 0x001800-0x001FFF.
        EXPECT_EQ(ch341sim_flash_status(), 0x84);
        EXPECT_TRUE(dialog.findChild<QLabel*>("LblRange")->text().contains("0x001800-0x001FFF"));

        Click(dialog, "BtnUnprotect");
        for (const char* bit : {"SR_BP0", "SR_BP1", "SR_WPEN"})
            EXPECT_FALSE(Bit(dialog, bit)->isChecked()) << bit;
    });
    // Remove protection cleared WPEN as well as BP; its one box names the BP=1 held just before.
    EXPECT_EQ(ch341sim_flash_status(), 0x00);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Information);
    EXPECT_NE(Boxes[0].Text.find("BP=1"), std::string::npos) << Boxes[0].Text;
}

TEST_F(StatusRegisterDialogTest, A25EepromWhoseWpPinHoldsWpenSaysSoAndKeepsItsProtection) {
    // wp = 1 makes the simulated WP pin hold WPEN, so Remove protection fails: the register stays
    // 0x8C and the only box is an error naming WP.
    Eeprom("status = 0x8C\nwp = 1\n");
    WithDialog([&](TFrmStatusReg& dialog) {
        Click(dialog, "BtnUnprotect");
        EXPECT_TRUE(Bit(dialog, "SR_WPEN")->isChecked());
    });
    EXPECT_EQ(ch341sim_flash_status(), 0x8C);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_NE(Boxes[0].Text.find("WP"), std::string::npos) << Boxes[0].Text;
}

} // namespace
