// Detection in the window: the chooser among chips sharing an ID, and the choice remembered per ID.
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

class DetectChoiceTest : public MainWindowTest {
protected:
    void StartWithSharedId() {
        // EF4017 is shared by several generations of one part, all 8 MiB.
        Simulator("[spi]\nsize = 8388608\njedec = EF4017\nrems = EF16\n");
        Start();
        Choose("cbChipType", "25 SPI FLASH");
    }
    // Runs Detect and answers the chooser: Adjust sees the dialog, then it is accepted or cancelled.
    void DetectAndAnswer(bool Accept, const std::function<void(QTableWidget&)>& Adjust) {
        bool opened = false;
        AnswerNextDialog(Accept, [&](QDialog& dialog) {
            opened = true;
            EXPECT_EQ(dialog.objectName(), "TFrmChipChoice");
            auto* grid = dialog.findChild<QTableWidget*>("Grid");
            ASSERT_NE(grid, nullptr);
            Adjust(*grid);
        });
        Window->mDetectClick(false);
        EXPECT_TRUE(opened) << "no chooser for a shared ID";
    }
    QString SelectedChip() { return Find<QComboBox>("cbChipName")->currentText(); }
};

int SelectedRow(QTableWidget& Grid) {
    const auto rows = Grid.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

TEST_F(DetectChoiceTest, TheChooserListsEveryFittingChipAndSelectsThePickedOne) {
    StartWithSharedId();
    QString picked, maker;
    DetectAndAnswer(true, [&](QTableWidget& grid) {
        ASSERT_GT(grid.rowCount(), 1);
        EXPECT_EQ(SelectedRow(grid), 0) << "nothing remembered: the first line";
        for (int row = 0; row < grid.rowCount(); ++row) {
            EXPECT_FALSE(grid.item(row, 0)->text().isEmpty());
            EXPECT_FALSE(grid.item(row, 1)->text().isEmpty());
            EXPECT_FALSE(grid.item(row, 2)->text().isEmpty());
            EXPECT_TRUE(grid.item(row, 3)->text() == "3.3V" || grid.item(row, 3)->text() == "1.8V")
                << grid.item(row, 3)->text().toStdString();
        }
        const int last = grid.rowCount() - 1;
        maker = grid.item(last, 0)->text();
        picked = grid.item(last, 1)->text();
        grid.selectRow(last);
    });
    EXPECT_EQ(SelectedChip(), picked);
    EXPECT_EQ(Find<QComboBox>("cbManufacture")->currentText(), maker);
    EXPECT_NE(
        ReadFile(Folder / "Config.ini").find("EF4017=" + maker.toStdString() + "|" + picked.toStdString()),
        std::string::npos)
        << ReadFile(Folder / "Config.ini");

    // Next time, in a new session, the chooser starts on the chip picked last; cancelling it leaves
    // the selection where the user put it.
    Start();
    SelectW25Q80();
    DetectAndAnswer(false, [&](QTableWidget& grid) {
        ASSERT_GE(SelectedRow(grid), 0);
        EXPECT_EQ(grid.item(SelectedRow(grid), 1)->text(), picked);
    });
    EXPECT_EQ(SelectedChip(), "W25Q80BV");
    EXPECT_TRUE(Boxes.empty()) << Texts().front();
}

TEST_F(DetectChoiceTest, AChipWithOneFittingRowIsSelectedWithoutAsking) {
    Simulator("[spi]\nsize = 262144\njedec = EF1100\nrems = none\n");
    Start();
    SelectW25Q80();
    Window->mDetectClick(false);
    EXPECT_EQ(SelectedChip(), "W25P20");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// EF6017 is answered by three generations of a 1.8 V part: the chooser marks each, as the chip search
// does, and the marked pick selects the chip.
TEST_F(DetectChoiceTest, LowVoltageCandidatesAreMarkedInTheChooserAndTheSearch) {
    Simulator("[spi]\nsize = 8388608\njedec = EF6017\nrems = EF16\n");
    Start();
    SelectW25Q80();
    DetectAndAnswer(true, [&](QTableWidget& grid) {
        ASSERT_GT(grid.rowCount(), 1);
        for (int row = 0; row < grid.rowCount(); ++row) {
            EXPECT_EQ(grid.item(row, 3)->text(), "1.8V");
            EXPECT_TRUE(grid.item(row, 1)->text().endsWith(" [1.8V]"))
                << grid.item(row, 1)->text().toStdString();
        }
        grid.selectRow(grid.rowCount() - 1);
    });
    EXPECT_TRUE(SelectedChip().endsWith(" [1.8V]")) << SelectedChip().toStdString();
    EXPECT_TRUE(Find<QLabel>("lbInfo")->text().contains("3.3V")) << "and the panel warns";

    AnswerNextDialog(false, [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("TxtChipFind"), "W25Q64F");
        auto* grid = dialog.findChild<QTableWidget*>("DBGrid");
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->item(row, 0)->text();
        EXPECT_TRUE(names.contains("W25Q64FW [1.8V]")) << names.join(',').toStdString();
        EXPECT_TRUE(names.contains("W25Q64FV")) << names.join(',').toStdString();
    });
    Window->BtnChipFindClick();
}

// A chip no database row fits but whose SFDP table answers becomes the selected chip, described by its
// own table, and is read whole like any database chip.
TEST_F(DetectChoiceTest, AnSfdpOnlyChipIsIdentifiedAndRead) {
    Simulator("[spi]\nsize = 2097152\njedec = 123415\nrems = none\nsfdp = auto\n");
    std::vector<uint8_t> content(2097152);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    ASSERT_NE(ch341sim_flash_write(0, static_cast<uint32_t>(content.size()), content.data()), 0);
    Start();
    SelectW25Q80();
    ASSERT_EQ(Window->Editor().Core().DataLength(), 1048576);

    Window->mDetectClick(true);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("SFDP"), std::string::npos) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find("2097152"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "one chip: nothing to choose";
    EXPECT_EQ(Find<QLabel>("lbSize")->text(), "SFDP flash, 2 MB (SFDP)");
    EXPECT_EQ(Window->Editor().Core().DataLength(), 2097152) << "the buffer takes the table's size";
    EXPECT_TRUE(Find<QToolButton>("BtnRead")->isEnabled());

    Boxes.clear();
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_TRUE(Boxes.empty()) << Texts().front();
    std::vector<uint8_t> buffer(content.size());
    Window->Editor().Core().ReadRange(buffer.data(), 0, static_cast<int>(buffer.size()));
    EXPECT_TRUE(buffer == content) << "the whole chip, past the 1 MiB of the chip selected before";
    QTest::mouseClick(Find<QToolButton>("BtnVerify"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
}

TEST_F(DetectChoiceTest, ARememberedChoiceThatNoLongerFitsIsNotPreselected) {
    ConfigText("[Config]\nDriverDLL=" CH341SIM_PATH "\n[ChipChoice]\nEF4017=Nobody|NOCHIP\n");
    StartWithSharedId();
    DetectAndAnswer(false, [&](QTableWidget& grid) { EXPECT_EQ(SelectedRow(grid), 0); });
}

TEST_F(DetectChoiceTest, ALowVoltageChipSaysSoWhenSelectedAndOnlyThen) {
    Start();
    Choose("cbChipType", "25 SPI FLASH");
    Choose("cbManufacture", "Winbond");
    Choose("cbChipName", "W25Q16DW [1.8V]");
    const QString info = Find<QLabel>("lbInfo")->text();
    EXPECT_TRUE(info.contains("W25Q16DW") && info.contains("1.8V") && info.contains("3.3V"))
        << info.toStdString();
    Choose("cbChipName", "W25Q16DV");
    EXPECT_TRUE(Find<QLabel>("lbInfo")->text().isEmpty());
}

} // namespace
