// The 25 and 93 EEPROM families in the main window's cascade, driven as a user drives them.
#include "MainWindowFixture.h"
#include "TFrmMain.h"
#include "THexEditorEx.h"
#include "ch341sim.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST_F(MainWindowTest, TheCascadeOffersTheEepromFamilies) {
    Simulator("[spi_eeprom]\nmodel = 25LC640\n");
    Start();
    auto* families = Find<QComboBox>("cbChipType");
    ASSERT_EQ(families->count(), 4);
    EXPECT_EQ(families->itemText(2), "25 EEPROM");
    EXPECT_EQ(families->itemText(3), "93 EEPROM");

    Choose("cbChipType", "25 EEPROM");
    Choose("cbManufacture", "Microchip");
    Choose("cbChipName", "25LC640");
    EXPECT_EQ(Find<QLabel>("lbSize")->text(), QString::fromUtf8("64 Kbit (8 KB)"));
    EXPECT_EQ(Window->Editor().Core().DataLength(), 8192);
    EXPECT_FALSE(Find<QToolButton>("BtnDetect")->isVisible()) << "detection is for SPI flash";
    for (int i = 0; i < 8192; ++i)
        Window->Editor().Core().SetByte(i, static_cast<uint8_t>(i * 13));
    QTest::mouseClick(Find<QToolButton>("BtnWrite"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    uint8_t chip[2];
    ch341sim_flash_read(8190, 2, chip);
    EXPECT_EQ(chip[1], static_cast<uint8_t>(8191 * 13));

    Boxes.clear();
    Choose("cbChipType", "93 EEPROM");
    Choose("cbManufacture", "ST");
    Choose("cbChipName", "M93C66");
    EXPECT_EQ(Window->Editor().Core().DataLength(), 512);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_EQ(Texts(), std::vector<std::string>{}) << "the 93 family is operated on like the others";

    // Each family keeps its chip, across a restart too.
    Choose("cbChipType", "25 EEPROM");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), "25LC640");
    Choose("cbChipType", "93 EEPROM");
    Window->close();
    Window.reset();
    Start();
    EXPECT_EQ(Find<QComboBox>("cbChipType")->currentText(), "93 EEPROM");
    EXPECT_EQ(Find<QComboBox>("cbManufacture")->currentText(), "ST");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), "M93C66");
}

TEST_F(MainWindowTest, TheChipSearchFindsAndSelectsA25Eeprom) {
    Start();
    AnswerNextDialog(true, [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("TxtChipFind"), "25lc640");
        auto* grid = dialog.findChild<QTableWidget*>("DBGrid");
        ASSERT_GE(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 3)->text(), "25 EEPROM");
        grid->selectRow(0);
    });
    Window->BtnChipFindClick();
    EXPECT_EQ(Find<QComboBox>("cbChipType")->currentText(), "25 EEPROM");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), "25LC640");
}

} // namespace
