// The main window working on the editor's selection and writing only the sectors that changed.
#include "MainWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <random>

namespace {

using MainWindowRangeTest = MainWindowTest;

constexpr int32_t Size = 1048576;

std::vector<uint8_t> RandomImage() {
    std::mt19937 random(31);
    std::vector<uint8_t> bytes(Size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> Flash() {
    std::vector<uint8_t> content(Size);
    ch341sim_flash_read(0, Size, content.data());
    return content;
}

uint64_t Transfers() {
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    return stats.transfers;
}

TEST_F(MainWindowRangeTest, SelectedRangeOnlyShowsTheRoundedRangeAndErasesJustThoseSectors) {
    Start();
    SelectW25Q80();
    const auto image = RandomImage();
    ch341sim_flash_write(0, Size, image.data());
    auto& editor = Window->Editor().Core();
    auto* selectionOnly = Find<QAction>("mSelectionOnly");
    ASSERT_NE(selectionOnly, nullptr);
    ASSERT_TRUE(selectionOnly->isCheckable());
    selectionOnly->setChecked(true);

    // No selection: refused before anything is sent.
    editor.ClearSelection();
    ch341sim_reset_stats();
    QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"请先在编辑器中选择要操作的范围!"}));
    EXPECT_EQ(Transfers(), 0u);

    // Cancelled at the question: nothing is sent either.
    Boxes.clear();
    editor.SelectRange(0x1001, 0x1002);
    Answers = {1};
    QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "擦除以整扇区进行: 范围已扩展到所在的整个扇区.\n"
                                 "擦除 范围 0x00001000 - 0x00001FFF (4096 字节). 是否开始?");
    EXPECT_EQ(Questions[0].Buttons, (std::vector<std::string>{"开始", "取消"}));
    EXPECT_EQ(Transfers(), 0u);
    EXPECT_TRUE(Flash() == image);

    // Started: the sector and nothing else.
    Answers = {0};
    QTest::mouseClick(Find<QToolButton>("BtnClean"), Qt::LeftButton);
    std::vector<uint8_t> expected = image;
    std::fill(expected.begin() + 0x1000, expected.begin() + 0x2000, 0xFF);
    EXPECT_TRUE(Flash() == expected);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片擦除操作完毕, 请使用查空功能检查是否为空!"}));

    // A read of the selection changes only the selected bytes of the buffer; the next command without
    // the switch covers the whole chip again.
    Boxes.clear();
    Questions.clear();
    editor.SelectRange(0x3000, 0x300F);
    Answers = {0};
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "读取 范围 0x00003000 - 0x0000300F (16 字节). 是否开始?");
    EXPECT_EQ(editor.GetByte(0x3000), image[0x3000]);
    EXPECT_EQ(editor.GetByte(0x300F), image[0x300F]);
    EXPECT_EQ(editor.GetByte(0x2FFF), 0xFF);
    EXPECT_EQ(editor.GetByte(0x3010), 0xFF);
    selectionOnly->setChecked(false);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_EQ(editor.GetByte(0x3010), image[0x3010]);
}

TEST_F(MainWindowRangeTest, WriteOnlyChangedSectorsIsAnOptionOfProgram) {
    Start();
    SelectW25Q80();
    const auto image = RandomImage();
    ch341sim_flash_write(0, Size, image.data());
    AnswerNextDialog(true, [](QDialog& dialog) {
        auto* smart = dialog.findChild<QAbstractButton*>("ChkSmartWrite");
        ASSERT_NE(smart, nullptr);
        EXPECT_EQ(smart->text(), QString::fromUtf8("只写入变化的扇区"));
        smart->setChecked(true);
    });
    Window->mOpterOptionClick();
    EXPECT_NE(ReadFile(Folder / "Config.ini").find("SmartWrite=1"), std::string::npos);

    // Read, change one byte so that its sector needs an erase, program: one sector is written.
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    auto& editor = Window->Editor().Core();
    editor.SetByte(0x54321, static_cast<uint8_t>(~image[0x54321]));
    Boxes.clear();
    ch341sim_reset_stats();
    QTest::mouseClick(Find<QToolButton>("BtnWrite"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"智能写入: 1 / 256 个扇区有变化, 擦除 1 个, 编程 16 页\n"
                                                 "芯片与缓冲区内容一致!"}));
    EXPECT_TRUE(UseTime().startsWith(QString::fromUtf8("智能写入: 1 / 256")));
    std::vector<uint8_t> expected = image;
    expected[0x54321] = static_cast<uint8_t>(~image[0x54321]);
    EXPECT_TRUE(Flash() == expected);
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    EXPECT_LT(stats.bytes, 65536u) << "the read made just before was used";
}

} // namespace
