// The main window when things go wrong or the user changes their mind: no chip database, a buffer of
// the wrong length, a stopped or failed operation, unsaved edits at exit, a second copy of the program.
#include "MainWindowFixture.h"
#include "TSingleInstance.h"

#include <QAction>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

namespace {

using MainWindowSafetyTest = MainWindowTest;

const std::string NoChipSelected = "没有选择芯片: 芯片数据库不可用. 请放好 DataBase.Dat 后重新选择芯片类型.";

std::vector<uint8_t> Bytes(THexEditorCore& Editor) {
    return std::vector<uint8_t>(Editor.Data(), Editor.Data() + Editor.DataLength());
}

TEST_F(MainWindowSafetyTest, WithoutAUsableChipDatabaseTheWindowStartsWithEmptyLists) {
    const std::pair<const char*, const char*> cases[] = {{"missing", nullptr},
                                                         {"damaged", "this is not a database file"}};
    for (const auto& [name, content] : cases) {
        std::filesystem::remove(Folder / "DataBase.Dat");
        if (content != nullptr)
            std::ofstream(Folder / "DataBase.Dat") << content;
        Boxes.clear();
        Start();
        ASSERT_EQ(Boxes.size(), 1u) << name;
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical) << name;
        EXPECT_FALSE(Boxes[0].Text.empty()) << name;
        EXPECT_TRUE(Window->isVisible()) << name;
        EXPECT_EQ(Find<QComboBox>("cbManufacture")->count(), 0) << name;
        EXPECT_EQ(Find<QComboBox>("cbChipName")->count(), 0) << name;

        // The chip commands are refused; nothing reaches the programmer.
        Boxes.clear();
        ch341sim_reset_stats();
        QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
        QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
        EXPECT_EQ(Texts(), (std::vector<std::string>{NoChipSelected, NoChipSelected})) << name;
        Ch341SimStats stats{};
        ch341sim_get_stats(&stats);
        EXPECT_EQ(stats.transfers, 0u) << name;
        EXPECT_TRUE(Find<QAction>("mRead")->isEnabled()) << name;
    }

    // Once the database is there, choosing the family again brings the chips back.
    std::filesystem::copy_file(SHIPPED_DATABASE, Folder / "DataBase.Dat",
                               std::filesystem::copy_options::overwrite_existing);
    Boxes.clear();
    SelectW25Q80();
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_EQ(Window->Editor().Core().DataLength(), 1048576);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("读取 - 速度: ")));
}

TEST_F(MainWindowSafetyTest, AnOperationOnABufferOfAnotherLengthAsksFirst) {
    Start();
    SelectW25Q80();
    auto& editor = Window->Editor().Core();
    // Choosing the chip is not an edit that Ctrl+Z could take back, emptying the buffer.
    QTest::keyClick(&Window->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.DataLength(), 1048576);
    editor.DeleteBytes(100, 1); // as Ctrl+Delete does in overwrite mode
    ASSERT_EQ(editor.DataLength(), 1048575);

    // Cancelled: nothing runs and everything stays usable.
    ch341sim_reset_stats();
    Answers = {1};
    QTest::mouseClick(Find<QToolButton>("BtnWrite"), Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text,
              "缓冲区有 1048575 字节, 而芯片有 1048576 字节. 用 0xFF 把缓冲区补足到芯片大小吗?");
    EXPECT_EQ(Questions[0].Buttons, (std::vector<std::string>{"补足", "取消"}));
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    EXPECT_EQ(stats.transfers, 0u);
    EXPECT_EQ(editor.DataLength(), 1048575);
    EXPECT_TRUE(Find<QAction>("mWrite")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("cbChipName")->isEnabled());

    // Padded with 0xFF, then programmed.
    Answers = {0};
    editor.SetByte(0, 0x5A);
    QTest::mouseClick(Find<QToolButton>("BtnWrite"), Qt::LeftButton);
    EXPECT_EQ(editor.DataLength(), 1048576);
    EXPECT_EQ(editor.GetByte(1048575), 0xFF);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片与缓冲区内容一致!"}));
    uint8_t first = 0;
    ch341sim_flash_read(0, 1, &first);
    EXPECT_EQ(first, 0x5A);

    // Longer than the chip: cut, then verified.
    const uint8_t extra[2] = {1, 2};
    editor.InsertBytes(extra, 2, 0, false);
    ASSERT_EQ(editor.DataLength(), 1048578);
    Boxes.clear();
    Questions.clear();
    Answers = {0};
    QTest::mouseClick(Find<QToolButton>("BtnVerify"), Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "缓冲区有 1048578 字节, 而芯片有 1048576 字节. 把缓冲区截断到芯片大小吗?");
    EXPECT_EQ(editor.DataLength(), 1048576);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
    EXPECT_TRUE(Find<QAction>("mVerify")->isEnabled());
}

TEST_F(MainWindowSafetyTest, WhileAnOperationRunsTheBufferAndTheOptionsStayAsTheyAre) {
    Simulator("[spi]\nsize = 16777216\n");
    Start();
    Choose("cbChipType", "25 SPI FLASH");
    Choose("cbManufacture", "Winbond");
    Choose("cbChipName", "W25Q128FV");
    auto& editor = Window->Editor().Core();
    editor.MoveCaretTo(0);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        EXPECT_TRUE(editor.ReadOnlyView());
        EXPECT_TRUE(Window->Editor().isEnabled()) << "the buffer can still be looked at";
        EXPECT_FALSE(Find<QAction>("mOpterOption")->isEnabled());
        QCoreApplication::processEvents(); // the toolbar lays itself out
        EXPECT_TRUE(Find<QToolButton>("BtnStop")->isVisible());
        EXPECT_TRUE(Find<QToolButton>("BtnStop")->isEnabled());
        QTest::keyClicks(&Window->Editor(), "12");
    });
    QTest::mouseClick(Find<QToolButton>("BtnVerify"), Qt::LeftButton);
    ASSERT_TRUE(checked) << "the operation let no message through";
    EXPECT_EQ(editor.GetByte(0), 0xFF) << "typing changed the buffer during the operation";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片与缓冲区内容一致!"}));

    // Afterwards everything is back, and the same typing edits the buffer.
    EXPECT_FALSE(editor.ReadOnlyView());
    EXPECT_TRUE(Find<QAction>("mOpterOption")->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(Find<QToolButton>("BtnStop")->isVisible());
    EXPECT_TRUE(Find<QToolButton>("BtnExit")->isVisible()) << "the toolbar lost its Exit button";
    QTest::keyClicks(&Window->Editor(), "12");
    EXPECT_EQ(editor.GetByte(0), 0x12);
}

TEST_F(MainWindowSafetyTest, AFailedReadKeepsTheBufferAndShowsTheFailure) {
    Simulator("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n[faults]\nunplug_after_transfers = 100\n");
    Start();
    SelectW25Q80();
    auto& editor = Window->Editor().Core();
    for (int i = 0; i < 1048576; i += 4096)
        editor.SetByte(i, static_cast<uint8_t>(i >> 12));
    const auto before = Bytes(editor);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    // The first line is the cause (the removal, or the failed transfer when it comes first).
    const std::string where = "\n读取停止于 0x0005FFF0.\n缓冲区保持不变.";
    ASSERT_GT(Boxes[0].Text.size(), where.size());
    EXPECT_EQ(Boxes[0].Text.substr(Boxes[0].Text.size() - where.size()), where) << Boxes[0].Text;
    EXPECT_TRUE(Bytes(editor) == before) << "the failed read changed the buffer";
    EXPECT_LT(Find<QProgressBar>("PB")->value(), 100);
    EXPECT_EQ(Find<QProgressBar>("PB")->text(), QString::fromUtf8("失败"));
    EXPECT_EQ(UseTime(), QString::fromUtf8("读取 - 失败"));
    EXPECT_TRUE(Find<QComboBox>("cbChipName")->isEnabled());

    // The next use of the bar, a fill, no longer says the read failed.
    Fill5AFrom10To1F();
    EXPECT_EQ(editor.GetByte(0x10), 0x5A);
    EXPECT_FALSE(Find<QProgressBar>("PB")->isTextVisible());
}

TEST_F(MainWindowSafetyTest, StopEndsTheOperationAndSaysWhere) {
    Simulator("[spi]\nsize = 16777216\n");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc", [this] { QTest::keyClick(&Window->Editor(), Qt::Key_Escape); }},
        {"button",
         [this] {
             QCoreApplication::processEvents(); // the toolbar shows the button
             auto* stop = Find<QToolButton>("BtnStop");
             ASSERT_TRUE(stop->isVisible() && stop->isEnabled());
             QTest::mouseClick(stop, Qt::LeftButton);
         }},
    };
    for (const auto& [name, press] : ways) {
        Start();
        Choose("cbChipType", "25 SPI FLASH");
        Choose("cbManufacture", "Winbond");
        Choose("cbChipName", "W25Q128FV");
        Window->activateWindow();
        Window->Editor().setFocus();
        auto& editor = Window->Editor().Core();
        editor.SetByte(0, 0x33);
        const auto before = Bytes(editor);
        Boxes.clear();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Find<QToolButton>("BtnStop")->isVisible()) << name;
        QTimer::singleShot(0, press);
        QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
        ASSERT_EQ(Boxes.size(), 1u) << name;
        EXPECT_EQ(Boxes[0].Text.rfind("操作已停止于 0x", 0), 0u) << name << ": " << Boxes[0].Text;
        EXPECT_TRUE(Bytes(editor) == before) << name;
        EXPECT_EQ(UseTime(), QString::fromUtf8("读取 - 失败")) << name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(Find<QToolButton>("BtnStop")->isVisible()) << name;
        EXPECT_TRUE(Find<QAction>("mRead")->isEnabled()) << name;
        editor.SetDataModified(false);
    }
}

TEST_F(MainWindowSafetyTest, QuittingWithUnsavedEditsAsks) {
    Start();
    Choose("cbChipType", "24 EEPROM");
    Choose("cbManufacture", "Atmel");
    Choose("cbChipName", "AT24C02");
    EXPECT_TRUE(Window->close()) << "nothing edited since the chip was chosen";
    EXPECT_TRUE(Questions.empty());

    // Edited: Cancel keeps the window.
    Start();
    Window->Editor().Core().MoveCaretTo(0);
    QTest::keyClicks(&Window->Editor(), "AB");
    ASSERT_TRUE(Window->Editor().Core().DataModified());
    Answers = {2};
    EXPECT_FALSE(Window->close());
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "缓冲区的修改尚未保存. 保存吗?");
    EXPECT_EQ(Questions[0].Buttons, (std::vector<std::string>{"保存", "不保存", "取消"}));
    EXPECT_TRUE(Window->isVisible());

    // Save: the file dialog, the file, then the window closes.
    const auto saved = Folder / "saved.bin";
    Answers = {0};
    AnswerNextDialog(true, [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(saved.string()));
    });
    EXPECT_TRUE(Window->close());
    const std::string file = ReadFile(saved);
    ASSERT_EQ(file.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(file[0]), 0xAB);

    // Discard closes without a file; an edit that a chip read replaced asks nothing.
    Start();
    QTest::keyClicks(&Window->Editor(), "CD");
    Answers = {1};
    Questions.clear();
    EXPECT_TRUE(Window->close());
    EXPECT_EQ(Questions.size(), 1u);
    Start();
    QTest::keyClicks(&Window->Editor(), "CD");
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    Questions.clear();
    EXPECT_TRUE(Window->close());
    EXPECT_TRUE(Questions.empty());
}

TEST_F(MainWindowSafetyTest, ASecondCopyRaisesTheFirstAndEnds) {
    // The test's own runtime folder, never the user's.
    ASSERT_EQ(TSingleInstance::RuntimeFolder().toStdString(), std::string(std::getenv("XDG_RUNTIME_DIR")));
    TSingleInstance first(TSingleInstance::RuntimeFolder());
    int raised = 0;
    ASSERT_TRUE(first.Claim([&raised] { ++raised; }));

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(VELLCREST_PATH), {});
    ASSERT_TRUE(second.waitForStarted());
    // The first copy answers from its event loop, so it has to run while the second one waits.
    while (!second.waitForFinished(10))
        QCoreApplication::processEvents();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(raised, 1);
}

} // namespace
