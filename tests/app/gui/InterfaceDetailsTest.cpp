// What a newcomer meets first in the main window: the way back to the built-in language, Qt's own texts,
// the file dialogs, the socket picture, Detect, typing Chinese, why no programmer is there, and the
// small things (Save, the title, the window's place, the fill dialog, Find Next at the end).
#include "FormTranslation.h"
#include "MainWindowFixture.h"
#include "QtOwnTranslation.h"
#include "SocketPicture.h"
#include "TDM.h"
#include "TFrmMain.h"
#include "THexEditorEx.h"
#include "TLanguageMenu.h"
#include "TMessageBoxes.h"
#include "ch341sim.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The main window with the shipped language files in its folder.
class InterfaceDetailsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(Folder / "Languages");
        for (const char* file : {"English.ini", "Russian.ini"})
            fs::copy_file(fs::path(SHIPPED_LANGUAGES) / file, Folder / "Languages" / file);
    }
    QAction* LanguageItem(const QString& Caption) {
        for (QAction* item : Find<QMenu>("mlanguages")->actions())
            if (item->text() == Caption)
                return item;
        ADD_FAILURE() << "no language item " << Caption.toStdString();
        return nullptr;
    }
    void SelectAT24C02() {
        Choose("cbChipType", "24 EEPROM");
        Choose("cbManufacture", "Atmel");
        Choose("cbChipName", "AT24C02");
    }
    QString Path(const char* Name) const { return QString::fromStdString((Folder / Name).string()); }
    THexEditorCore& Editor() { return Window->Editor().Core(); }
};

TEST_F(InterfaceDetailsTest, TheBuiltInChineseIsFirstInTheMenuAndComesBackWhole) {
    Start();
    const auto items = Find<QMenu>("mlanguages")->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("中文 (Chinese)"));
    EXPECT_TRUE(items[0]->isChecked());

    auto* mOpen = Find<QAction>("mOpen");
    auto* spStatus = Find<QLabel>("spStatus");
    auto* BtnRead = Find<QToolButton>("BtnRead");
    const QString size = Find<QLabel>("lbSize")->text();
    ASSERT_FALSE(size.isEmpty());
    LanguageItem("English")->trigger();
    ASSERT_EQ(mOpen->text(), "&Open...");
    ASSERT_EQ(spStatus->text(), "Programmer: connected.");

    items[0]->trigger();
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(mOpen->text(), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(BtnRead->text(), QString::fromUtf8("读取"));
    EXPECT_EQ(spStatus->text(), QString::fromUtf8("设备连接状态: 已连接."));
    EXPECT_EQ(Find<QLabel>("spInsertMode")->text(), QString::fromUtf8("覆盖"));
    EXPECT_EQ(Window->Texts().sFindNotWords, "找不到 \"%s\"");
    EXPECT_EQ(Window->Texts().Operation.WorkStatus[1], "正在读取中...");
    // What the program writes itself is left alone by the way back.
    EXPECT_EQ(Find<QLabel>("lbSize")->text(), size);

    EXPECT_TRUE(Window->close());
    EXPECT_NE(ReadFile(Folder / "Config.ini").find("Language=2052"), std::string::npos);
}

TEST_F(InterfaceDetailsTest, FileDialogsAndQtsOwnTextsFollowTheLanguage) {
    Start();
    QStringList filters;
    Window->FileDialogRunner = [&filters](QFileDialog& Dialog) {
        filters = Dialog.nameFilters();
        return QString();
    };
    Window->mOpenClick();
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[0], QString::fromUtf8("支持的文件 (*.bin *.hex *.srec *.s19 *.s28 *.s37 *.mot)"));
    EXPECT_EQ(QtOwnTranslationFile().endsWith("qtbase_zh_CN.qm"), true)
        << QtOwnTranslationFile().toStdString();

    LanguageItem("English")->trigger();
    Window->mOpenClick();
    EXPECT_EQ(filters, (QStringList{"Supported files (*.bin *.hex *.srec *.s19 *.s28 *.s37 *.mot)",
                                    "Binary files (*.bin)", "Intel HEX files (*.hex)",
                                    "S-record files (*.srec *.s19 *.s28 *.s37 *.mot)", "All files (*)"}));
    EXPECT_TRUE(QtOwnTranslationFile().isEmpty()) << "Qt speaks English itself";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

    LanguageItem(QString::fromUtf8("Русский"))->trigger();
    Window->mSaveAsClick();
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[3], QString::fromUtf8("Файлы S-record (*.srec *.s19 *.s28 *.s37 *.mot)"));
    EXPECT_EQ(filters[4], QString::fromUtf8("Все файлы (*)"));
    EXPECT_TRUE(QtOwnTranslationFile().endsWith("qtbase_ru.qm")) << QtOwnTranslationFile().toStdString();
    // The message boxes' and the goto box's buttons, and the file dialog's labels.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    for (const QString& filter : filters)
        for (const QChar c : filter)
            EXPECT_FALSE(c.script() == QChar::Script_Han) << filter.toStdString();
}

TEST_F(InterfaceDetailsTest, AFileWithoutADotCanBeOpenedAndSavedUnderItsName) {
    Start();
    SelectAT24C02();
    std::ofstream(Folder / "flash", std::ios::binary) << std::string(256, 'Z');
    QString suffix = "unset";
    Window->FileDialogRunner = [&](QFileDialog& Dialog) {
        suffix = Dialog.defaultSuffix();
        // The last type lists every file, a name without a dot among them.
        EXPECT_TRUE(Dialog.nameFilters().last().endsWith("(*)")) << Dialog.nameFilters().last().toStdString();
        return Path("flash");
    };
    Window->mOpenClick();
    EXPECT_TRUE(suffix.isEmpty()) << "opening must not append an extension";
    EXPECT_EQ(Editor().GetByte(0), 'Z');

    // Saving as: ".bin" is added for the binary types, nothing when every file is shown.
    Window->FileDialogRunner = [&](QFileDialog& Dialog) {
        EXPECT_EQ(Dialog.defaultSuffix(), "bin");
        // The user picks the last type, as the dialog reports it.
        Dialog.selectNameFilter(Dialog.nameFilters().last());
        emit Dialog.filterSelected(Dialog.nameFilters().last());
        suffix = Dialog.defaultSuffix();
        return Path("copy");
    };
    Window->mSaveAsClick();
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(ReadFile(Folder / "copy"), std::string(256, 'Z'));
}

TEST_F(InterfaceDetailsTest, SaveWritesToTheCurrentFileAndTheTitleTellsWhichAndWhetherChanged) {
    Start();
    SelectAT24C02();
    EXPECT_FALSE(Window->windowTitle().contains("image.bin"));
    std::ofstream(Folder / "image.bin", std::ios::binary) << std::string(256, '\x11');

    int dialogs = 0;
    Window->FileDialogRunner = [&](QFileDialog&) {
        ++dialogs;
        return Path("image.bin");
    };
    Window->mOpenClick();
    Settle();
    EXPECT_TRUE(Window->windowTitle().contains("image.bin")) << Window->windowTitle().toStdString();
    EXPECT_FALSE(Window->isWindowModified());

    Editor().ChangeByte(Editor().GetByte(3), 0x33, 3);
    Window->update(); // the title follows at the window's next idle moment
    Settle();
    EXPECT_TRUE(Window->isWindowModified());
    Window->mSaveClick();
    EXPECT_EQ(dialogs, 1) << "Save must not ask for the file it has";
    EXPECT_EQ(ReadFile(Folder / "image.bin")[3], '\x33');
    Window->update();
    Settle();
    EXPECT_FALSE(Window->isWindowModified());

    // Save As asks, and the file chosen becomes the current one.
    Window->FileDialogRunner = [&](QFileDialog&) {
        ++dialogs;
        return Path("other.bin");
    };
    Window->mSaveAsClick();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(Window->CurrentFile(), Path("other.bin"));

    // A buffer that came from the chip belongs to no file: Save asks instead of overwriting.
    Find<QToolButton>("BtnRead")->click();
    EXPECT_TRUE(Window->CurrentFile().isEmpty());
    Window->mSaveClick();
    EXPECT_EQ(dialogs, 3);
}

TEST_F(InterfaceDetailsTest, TheWindowComesBackWhereItWasLeft) {
    Start();
    Window->resize(Window->width() + 50, Window->height() + 40);
    const QSize size = Window->size();
    EXPECT_TRUE(Window->close());
    const std::string config = ReadFile(Folder / "Config.ini");
    EXPECT_NE(config.find("Width=" + std::to_string(size.width())), std::string::npos) << config;
    Start();
    EXPECT_EQ(Window->size(), size);

    // A place off every screen is not used.
    ConfigText("[Config]\nDriverDLL=" CH341SIM_PATH
               "\n[Window]\nLeft=-90000\nTop=-90000\nWidth=2000\nHeight=900\n");
    Start();
    EXPECT_NE(Window->width(), 2000);
}

TEST_F(InterfaceDetailsTest, TheSocketPictureFollowsEveryWayOfChoosingAChip) {
    Start();
    auto picture = [this] { return Find<QLabel>("Image")->pixmap().toImage(); };
    const QColor background = Window->palette().color(QPalette::Window);
    Choose("cbChipType", "25 SPI FLASH");
    ASSERT_EQ(picture(), SocketPicture(1, background).toImage());

    AnswerNextDialog(true, [](QDialog& Dialog) {
        Dialog.findChild<QLineEdit*>("TxtChipFind")->setText("AT24C02");
        auto* grid = Dialog.findChild<QTableWidget*>("DBGrid");
        ASSERT_GE(grid->rowCount(), 1);
        grid->selectRow(0);
    });
    Window->BtnChipFindClick();
    EXPECT_EQ(Find<QComboBox>("cbChipType")->currentText(), "24 EEPROM");
    EXPECT_EQ(picture(), SocketPicture(0, background).toImage());
}

TEST_F(InterfaceDetailsTest, TheChipSearchTakesQuotesAndLowerCaseNames) {
    Start();
    AnswerNextDialog(false, [](QDialog& Dialog) {
        auto* text = Dialog.findChild<QLineEdit*>("TxtChipFind");
        auto* grid = Dialog.findChild<QTableWidget*>("DBGrid");
        text->setText("'");
        EXPECT_EQ(grid->rowCount(), 0);
        text->setText("X' OR CHIPNAME LIKE '%");
        EXPECT_EQ(grid->rowCount(), 0) << "typed text must not become part of the filter";
        text->setText("PM25LD01");
        ASSERT_GE(grid->rowCount(), 1);
        EXPECT_TRUE(grid->item(0, 0)->text().startsWith("Pm25LD01"))
            << grid->item(0, 0)->text().toStdString();
    });
    Window->BtnChipFindClick();
    EXPECT_TRUE(Boxes.empty()) << Texts().front();
}

TEST_F(InterfaceDetailsTest, DetectFollowsTheFamilyAndTheConnectionWithoutTheMenuOpening) {
    Start();
    auto* mDetect = Find<QAction>("mDetect");
    Choose("cbChipType", "25 SPI FLASH");
    EXPECT_TRUE(mDetect->isEnabled());
    Choose("cbChipType", "24 EEPROM");
    EXPECT_FALSE(mDetect->isEnabled());
    mDetect->trigger();
    EXPECT_TRUE(Boxes.empty()) << "Detect ran for an EEPROM";
    Choose("cbChipType", "25 SPI FLASH");
    EXPECT_TRUE(mDetect->isEnabled());
    ch341sim_unplug();
    Settle();
    EXPECT_FALSE(mDetect->isEnabled());
    ch341sim_plug();
    Settle();
    EXPECT_TRUE(mDetect->isEnabled());
}

TEST_F(InterfaceDetailsTest, ChineseFromAnInputMethodIsTypedAndFoundAsTheCodePageHasIt) {
    Start();
    SelectAT24C02();
    auto& editor = Editor();
    editor.SetCaret({0x20, true, false});
    editor.SetDataModified(false);
    auto commit = [this](const char* Text) {
        QInputMethodEvent event;
        event.setCommitString(QString::fromUtf8(Text));
        QCoreApplication::sendEvent(&Window->Editor(), &event);
    };
    // 中 is D6 D0 in the code page; one character is one undo step.
    commit("中");
    EXPECT_EQ(editor.GetByte(0x20), 0xD6);
    EXPECT_EQ(editor.GetByte(0x21), 0xD0);
    EXPECT_EQ(editor.CaretPosition(), 0x22);
    editor.UndoLast();
    EXPECT_EQ(editor.GetByte(0x20), 0xFF);
    EXPECT_EQ(editor.GetByte(0x21), 0xFF);

    // Several characters in one commit, as a phrase from the input method.
    editor.SetCaret({0x20, true, false});
    commit("中A");
    EXPECT_EQ(editor.GetByte(0x20), 0xD6);
    EXPECT_EQ(editor.GetByte(0x21), 0xD0);
    EXPECT_EQ(editor.GetByte(0x22), 0x41);
    EXPECT_EQ(editor.CaretPosition(), 0x23);

    // Find with the same text finds the bytes typing wrote.
    editor.MoveCaretTo(0);
    AnswerNextDialog(true, [](QDialog& Dialog) {
        Dialog.findChild<QLineEdit*>("TxtFind")->setText(QString::fromUtf8("中"));
    });
    Window->mFindClick();
    EXPECT_TRUE(Boxes.empty()) << Texts().front();
    EXPECT_EQ(editor.SelectionLow(), 0x20);
    EXPECT_EQ(editor.SelectionHigh(), 0x21);
}

TEST_F(InterfaceDetailsTest, AnUnusableDriverLibraryIsNamedWithItsReasonOnce) {
    ConfigText("[Config]\nDriverDLL=/nonexistent/NOSUCH.DLL\n");
    Start();
    Settle();
    ASSERT_EQ(Texts().size(), 1u);
    const std::string box = Texts()[0];
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Warning);
    EXPECT_NE(box.find("NOSUCH.DLL"), std::string::npos) << box;
    EXPECT_NE(box.find("libnosuch.so"), std::string::npos) << "the system's reason: " << box;
    const QString tip = Find<QLabel>("spStatus")->toolTip();
    EXPECT_TRUE(tip.contains("NOSUCH.DLL")) << tip.toStdString();

    LanguageItem("English")->trigger();
    Settle();
    EXPECT_EQ(Boxes.size(), 1u) << "the box comes once a run";
    EXPECT_TRUE(Find<QLabel>("spStatus")->toolTip().startsWith("The driver library /nonexistent/NOSUCH.DLL"))
        << Find<QLabel>("spStatus")->toolTip().toStdString();

    // A programmer that is merely unplugged has no such tip.
    ConfigText("[Config]\nDriverDLL=" CH341SIM_PATH "\n");
    ch341sim_unplug();
    Boxes.clear();
    Start();
    Settle();
    EXPECT_TRUE(Find<QLabel>("spStatus")->toolTip().isEmpty());
    EXPECT_TRUE(Boxes.empty());
    ch341sim_plug();
}

TEST_F(InterfaceDetailsTest, TheFillDialogRemembersAndRestoresAnEmptiedEnd) {
    Start();
    SelectAT24C02();
    AnswerNextDialog(true, [](QDialog& Dialog) {
        auto* end = Dialog.findChild<QLineEdit*>("txtEnd");
        end->selectAll();
        QTest::keyClick(end, Qt::Key_Delete);
        ASSERT_TRUE(end->text().isEmpty());
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(end, &leave);
        EXPECT_EQ(end->text(), "FF");
        Dialog.findChild<QRadioButton*>("rbbit4")->setChecked(true);
        Dialog.findChild<QLineEdit*>("txtBegin")->setText("10");
        end->setText("1F");
    });
    Window->mFillClick();
    EXPECT_EQ(Editor().GetByte(0x10), 0x00);
    EXPECT_EQ(Editor().GetByte(0x1F), 0x0F);

    AnswerNextDialog(false, [](QDialog& Dialog) {
        EXPECT_TRUE(Dialog.findChild<QRadioButton*>("rbbit4")->isChecked());
        EXPECT_EQ(Dialog.findChild<QLineEdit*>("txtBegin")->text(), "10");
        EXPECT_EQ(Dialog.findChild<QLineEdit*>("txtEnd")->text(), "1F");
    });
    Window->mFillClick();
}

TEST_F(InterfaceDetailsTest, FindNextAtTheEndOffersToWrapAround) {
    Start();
    SelectAT24C02();
    auto& editor = Editor();
    editor.SetByte(0x08, 0x5A);
    editor.MoveCaretTo(0x40);
    AnswerNextDialog(true, [](QDialog& Dialog) { Dialog.findChild<QLineEdit*>("TxtFind")->setText("Z"); });
    Answers.push_back(1); // cancel
    Window->mFindClick();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "已查找到缓冲区末尾, 是否从头开始继续查找?");
    EXPECT_EQ(Questions[0].Buttons, (std::vector<std::string>{"从头查找", "取消"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"找不到 \"Z\""}));

    Boxes.clear();
    Answers.push_back(0); // from the start
    editor.MoveCaretTo(0x40);
    Window->mFindNextClick();
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(editor.SelectionLow(), 0x08);

    // From the very start there is nothing to go round to.
    editor.SetByte(0x08, 0xFF);
    editor.MoveCaretTo(0);
    Window->mFindNextClick();
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"找不到 \"Z\""}));
}

} // namespace
