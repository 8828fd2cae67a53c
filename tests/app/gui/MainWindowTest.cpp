// The main window driven as a user drives it, with the emulated programmer and a program folder of the
// test's own (Config.ini, DataBase.Dat).
#include "BufferFiles.h"
#include "MainWindowFixture.h"
#include "TDM.h"
#include "TFrmMain.h"
#include "TFrmOperOption.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"
#include "TNqDBLoginForm.h"
#include "ch341sim.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMimeData>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST_F(MainWindowTest, WithoutAProgrammerOnlyTheChipCommandsAreOff) {
    Simulator("[programmer]\npresent = 0\n");
    Start();
    EXPECT_EQ(Status(), QString::fromUtf8("设备连接状态: 未连接."));
    QCoreApplication::processEvents();
    EXPECT_EQ(Find<QLabel>("spStatus")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    for (const char* name : {"mRead", "mWrite", "mVerify", "mChkEmpty", "mClean", "mAuto"})
        EXPECT_FALSE(Find<QAction>(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QToolButton>("BtnRead")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("BtnDetect")->isEnabled());
    for (const char* name : {"mOpen", "mSave", "mFill", "mSwap"})
        EXPECT_TRUE(Find<QAction>(name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QComboBox>("cbChipName")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>("BtnChipFind")->isEnabled());

    // Plugging the programmer in switches them on.
    ch341sim_plug();
    Settle();
    EXPECT_EQ(Status(), QString::fromUtf8("设备连接状态: 已连接."));
    EXPECT_TRUE(Find<QAction>("mRead")->isEnabled());
    EXPECT_NE(Find<QLabel>("spStatus")->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Closing is allowed without a programmer, and Config.ini gets the six keys.
    ch341sim_unplug();
    Settle();
    EXPECT_TRUE(Window->close());
    const std::string config = ReadFile(Folder / "Config.ini");
    for (const char* key : {"Language=2052", "ChipType=0", "24ChipManuIndex=0", "25ChipManuIndex=0",
                            "Default24ChipIndex=0", "Default25ChipIndex=0", "DriverDLL="})
        EXPECT_NE(config.find(key), std::string::npos) << key << " in\n" << config;
    EXPECT_EQ(config.find("OperOption"), std::string::npos);
}

TEST_F(MainWindowTest, ChipOperationsFromTheToolbar) {
    Start();
    SelectW25Q80();
    EXPECT_EQ(Window->Editor().Core().DataLength(), 1048576);
    EXPECT_EQ(Find<QLabel>("lbSize")->text(), QString::fromUtf8("8 Mbit (1 MB)"));

    // Program a pattern, read it back, verify, erase, blank check.
    for (int i = 0; i < 4096; ++i)
        Window->Editor().Core().SetByte(i, static_cast<uint8_t>(i * 7));
    QTest::mouseClick(Find<QToolButton>("BtnWrite"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("编程|校验 - 速度: "))) << UseTime().toStdString();
    EXPECT_EQ(Find<QProgressBar>("PB")->value(), 100);
    uint8_t chip[4];
    ch341sim_flash_read(100, 4, chip);
    EXPECT_EQ(chip[0], static_cast<uint8_t>(700));

    Window->Editor().Core().SetByte(100, 0);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_EQ(Window->Editor().Core().GetByte(100), static_cast<uint8_t>(700));
    EXPECT_FALSE(Window->Editor().Core().DataModified());
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("读取 - 速度: ")));

    Boxes.clear();
    QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("BtnChkEmpty"), Qt::LeftButton);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"芯片擦除操作完毕, 请使用查空功能检查是否为空!", "芯片是空白的!"}));
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("查空 - 用时: ")));

    Boxes.clear();
    QTest::mouseClick(Find<QToolButton>("BtnAuto"), Qt::LeftButton);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("自动 - 速度: ")));
    EXPECT_TRUE(Find<QAction>("mRead")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("cbChipName")->isEnabled());
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileAnOperationRuns) {
    Simulator("[spi]\nsize = 16777216\n");
    Start();
    Choose("cbChipType", "25 SPI FLASH");
    Choose("cbManufacture", "Winbond");
    Choose("cbChipName", "W25Q128FV");
    bool closed = true;
    QTimer::singleShot(0, [&] { closed = Window->close(); });
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"编程器工作中, 禁止退出."}));
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(Window->close()) << "closing works again afterwards";
}

TEST_F(MainWindowTest, EachFamilyComesBackWithItsChip) {
    Start();
    SelectW25Q80();
    Choose("cbChipType", "24 EEPROM");
    Choose("cbManufacture", "Microchip");
    const QString eeprom = Find<QComboBox>("cbChipName")->itemText(2);
    Choose("cbChipName", eeprom);
    EXPECT_FALSE(Find<QToolButton>("BtnDetect")->isVisible());
    Choose("cbChipType", "25 SPI FLASH");
    EXPECT_EQ(Find<QComboBox>("cbManufacture")->currentText(), "Winbond");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), "W25Q80BV");
    EXPECT_TRUE(Find<QToolButton>("BtnDetect")->isVisible());
    Choose("cbChipType", "24 EEPROM");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), eeprom);

    // The choice survives a restart through Config.ini.
    Window->close();
    Window.reset();
    Start();
    EXPECT_EQ(Find<QComboBox>("cbChipType")->currentText(), "24 EEPROM");
    EXPECT_EQ(Find<QComboBox>("cbManufacture")->currentText(), "Microchip");
    EXPECT_EQ(Find<QComboBox>("cbChipName")->currentText(), eeprom);
}

TEST_F(MainWindowTest, TheOptionsDialogWritesAllSevenKeys) {
    Start();
    AnswerNextDialog(true);
    Window->mOpterOptionClick();
    const std::string config = ReadFile(Folder / "Config.ini");
    for (const char* key : {"IsWriteCompleteVerify=1", "UseFastRead=0", "UseAAI=0", "IsClean=1",
                            "IsChkBlank=1", "IsProgramming=1", "IsVerify=1"})
        EXPECT_NE(config.find(key), std::string::npos) << key;

    AnswerNextDialog(false, [](QDialog& dialog) {
        dialog.findChild<QAbstractButton*>("ChkUseFastRead")->setChecked(true);
    });
    Window->mOpterOptionClick();
    EXPECT_NE(ReadFile(Folder / "Config.ini").find("UseFastRead=0"), std::string::npos)
        << "cancel changed it";
}

TEST_F(MainWindowTest, TheChipSearchNarrowsAsTheUserTypes) {
    Start();
    AnswerNextDialog(true, [](QDialog& dialog) {
        auto* text = dialog.findChild<QLineEdit*>("TxtChipFind");
        QTest::keyClicks(text, "en25*80");
        EXPECT_EQ(text->text(), "EN25*80");
        auto* grid = dialog.findChild<QTableWidget*>("DBGrid");
        const QString count = dialog.findChild<QLabel*>("lbChipFindCount")->text();
        EXPECT_EQ(count, QString::fromUtf8("共找到 %1 个结果.").arg(grid->rowCount()));
        EXPECT_GE(grid->rowCount(), 5);
        for (int r = 0; r < grid->rowCount(); ++r)
            EXPECT_TRUE(grid->item(r, 0)->text().startsWith("EN25"))
                << grid->item(r, 0)->text().toStdString();
        grid->selectRow(1);
    });
    Window->BtnChipFindClick();
    EXPECT_EQ(Find<QComboBox>("cbChipType")->currentText(), "25 SPI FLASH");
    EXPECT_EQ(Find<QComboBox>("cbManufacture")->currentText(), "EON");
    EXPECT_TRUE(Find<QComboBox>("cbChipName")->currentText().startsWith("EN25"));
}

TEST_F(MainWindowTest, ASecondInstanceEndsAtOnce) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QLockFile first(folder + "/Vellcrest.lock");
    ASSERT_TRUE(first.tryLock(0));
    const int status = std::system("QT_QPA_PLATFORM=offscreen timeout 20 '" VELLCREST_PATH "'");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second instance did not end at once";
}

TEST_F(MainWindowTest, Screenshot) {
    Start();
    SelectW25Q80();
    Window->Editor().Core().SetByte(0, 0x55);
    Settle();
    EXPECT_TRUE(Window->grab().save(SCREENSHOT_PATH));
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheLoginPromptAnswersTheEngine) {
    AnswerNextDialog(true, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Database Login");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("DatabaseEdit")->text(), "/some/file.Dat");
        QTest::keyClicks(dialog.findChild<QLineEdit*>("PasswordEdit"), "secret");
    });
    EXPECT_EQ(TNqDBLoginForm::Ask("/some/file.Dat"), std::optional<std::string>("secret"));
    AnswerNextDialog(false);
    EXPECT_EQ(TNqDBLoginForm::Ask("/some/file.Dat"), std::nullopt);
}

} // namespace

namespace {

TEST_F(MainWindowTest, BufferCommands) {
    Start();
    Choose("cbChipType", "24 EEPROM");
    Choose("cbManufacture", "Atmel");
    Choose("cbChipName", "AT24C02");
    auto& editor = Window->Editor().Core();
    ASSERT_EQ(editor.DataLength(), 256);

    // Fill 0x10..0x1F with the 8-bit constant 5A.
    Fill5AFrom10To1F();
    EXPECT_EQ(editor.GetByte(0x0F), 0xFF);
    EXPECT_EQ(editor.GetByte(0x10), 0x5A);
    EXPECT_EQ(editor.GetByte(0x1F), 0x5A);
    EXPECT_EQ(editor.GetByte(0x20), 0xFF);
    EXPECT_TRUE(Find<QLabel>("spUseTime")->text().startsWith(QString::fromUtf8("填充 - 用时: ")));

    // A range past the end is refused and the dialog stays until cancelled.
    AnswerNextDialog(true, [](QDialog& dialog) { dialog.findChild<QLineEdit*>("txtEnd")->setText("100"); });
    QTimer::singleShot(50, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    Window->mFillClick();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"结束地址超出范围"}));

    // Go to, find, copy as hex.
    AnswerNextDialog(true, [](QDialog& dialog) {
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->textValue(), "+0x100");
        input->setTextValue("0x18");
    });
    Window->mGotoClick();
    EXPECT_EQ(editor.CaretPosition(), 0x18);

    editor.SetByte(0x40, 'A');
    editor.SetByte(0x41, 'B');
    editor.MoveCaretTo(0);
    AnswerNextDialog(
        true, [](QDialog& dialog) { QTest::keyClicks(dialog.findChild<QLineEdit*>("TxtFind"), "ab"); });
    Window->mFindClick();
    EXPECT_EQ(editor.SelectionLow(), 0x40);
    EXPECT_EQ(editor.SelectionHigh(), 0x41);
    Window->mCopyAsHexClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "4142");
    Boxes.clear();
    Answers.push_back(1); // not round to the start
    Window->mFindNextClick();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"找不到 \"ab\""}));

    // Save as Intel HEX and load it back over a changed buffer.
    const QString hex = QString::fromStdString((Folder / "buffer.hex").string());
    SaveBufferFile(Window->Editor().Core(), hex.toStdString(), 256);
    editor.SetByte(0x10, 0);
    Window->OpenBufferFile(hex);
    EXPECT_EQ(editor.GetByte(0x10), 0x5A);
    EXPECT_FALSE(editor.DataModified());
}

} // namespace

namespace {

TEST_F(MainWindowTest, AnOptionsListShortenedByATranslationLosesNoOption) {
    SetUpTestSuite();
    TFrmOperOption dialog(nullptr);
    delete dialog.findChild<QListWidget*>("CL")->takeItem(3); // as a language file with three lines leaves it
    TOperationOptions options;
    options.IsVerify = false;
    options.IsClean = false;
    dialog.SetOptions(options);
    const TOperationOptions back = dialog.Options();
    EXPECT_FALSE(back.IsClean);
    EXPECT_FALSE(back.IsVerify) << "the option without a line must keep its value";
}

} // namespace

namespace {

TEST_F(MainWindowTest, AFileDroppedOnTheWindowIsLoaded) {
    Start();
    Choose("cbChipType", "24 EEPROM");
    Choose("cbManufacture", "Atmel");
    Choose("cbChipName", "AT24C02");
    const auto first = Folder / "first.bin", second = Folder / "second.bin";
    std::ofstream(first, std::ios::binary) << "\x11\x22";
    std::ofstream(second, std::ios::binary) << "\x33";

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string())),
                  QUrl::fromLocalFile(QString::fromStdString(second.string()))});
    // The drag enters the window before it is dropped there.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Window.get(), &drop);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    // Only the first file of a drop counts.
    EXPECT_EQ(Window->Editor().Core().GetByte(0), 0x11);
    EXPECT_EQ(Window->Editor().Core().GetByte(1), 0x22);
    EXPECT_EQ(Window->Editor().Core().GetByte(2), 0xFF);
}

} // namespace

TEST_F(MainWindowTest, TheOrgChoiceFollows93SeriesChipsAndIsRemembered) {
    Start();
    Choose("cbChipType", "93 EEPROM");
    Choose("cbManufacture", "Microchip");
    Choose("cbChipName", "93C66C");
    auto* org = Find<QComboBox>("cbOrg");
    EXPECT_TRUE(org->isVisible()) << "a part with an ORG pin";
    EXPECT_EQ(org->currentText(), "16") << "what an open ORG pin selects";
    Choose("cbOrg", "8");
    EXPECT_EQ(Window->Chip().Microwire.Org, 8);
    EXPECT_NE(ReadFile(Folder / "Config.ini").find("93ChipOrg=8"), std::string::npos);

    Choose("cbChipName", "93C66B");
    EXPECT_EQ(org->currentText(), "16") << "a 'B' part has 16-bit words only";
    Choose("cbOrg", "8");
    EXPECT_EQ(org->currentText(), "16");
    EXPECT_EQ(Window->Chip().Microwire.Org, 16);

    Choose("cbChipName", "93C66C");
    EXPECT_EQ(org->currentText(), "8") << "the remembered choice";
    Choose("cbChipType", "24 EEPROM");
    EXPECT_FALSE(org->isVisible());
}
