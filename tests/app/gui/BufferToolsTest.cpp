// The buffer's history, checksums, compare and chip map, driven in the real main window.
#include "BufferChecksums.h"
#include "MainWindowFixture.h"
#include "TBufferTools.h"
#include "TChipMap.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <set>
#include <zlib.h>

namespace {

class BufferToolsTest : public MainWindowTest {
protected:
    THexEditorCore& Core() { return Window->Editor().Core(); }
    TBufferTools& Tools() { return Window->BufferTools(); }
    // The captions as the Buffer menu shows them when opened.
    QString UndoText() {
        emit Find<QMenu>("mBuffer")->aboutToShow();
        return Find<QAction>("mUndo")->text();
    }
    QString RedoText() {
        emit Find<QMenu>("mBuffer")->aboutToShow();
        return Find<QAction>("mRedo")->text();
    }
    void FillRange(const char* Value, const char* Begin, const char* End) {
        AnswerNextDialog(true, [=](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("txtbit1")->setText(Value);
            dialog.findChild<QLineEdit*>("txtBegin")->setText(Begin);
            dialog.findChild<QLineEdit*>("txtEnd")->setText(End);
        });
        Window->mFillClick();
    }
    std::string WriteFile(const std::string& Name, const std::string& Bytes) {
        std::ofstream(Folder / Name, std::ios::binary) << Bytes;
        return (Folder / Name).string();
    }
    void WaitForBlocks() { QTRY_VERIFY_WITH_TIMEOUT(Tools().Blocks().Complete(), 20000); }
};

QString Crc(const std::string& Bytes) {
    return QString::asprintf("%08lX", crc32(0, reinterpret_cast<const Bytef*>(Bytes.data()), Bytes.size()));
}

} // namespace

TEST_F(BufferToolsTest, UndoAndRedoNameTheStepsAndGoBackAndForthOverMany) {
    Start();
    SelectW25Q80();
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销(&U)"));
    EXPECT_FALSE(Find<QAction>("mUndo")->isEnabled());
    FillRange("5A", "1000", "1FFF");
    FillRange("A5", "1800", "27FF");
    Core().SetByte(0, 0); // a bulk write of the owner: not a step
    Core().ChangeByte(0xFF, 0x11, 0x30);
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 修改字节(&U)"));
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(0x30), 0xFF);
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 填充 0x1800-0x27FF(&U)"));
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(0x1800), 0x5A);
    EXPECT_EQ(Core().GetByte(0x2000), 0xFF);
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 填充 0x1000-0x1FFF(&U)"));
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(0x1000), 0xFF);
    EXPECT_FALSE(Find<QAction>("mUndo")->isEnabled());

    // Redo goes forward over all three, naming each.
    EXPECT_EQ(RedoText(), QString::fromUtf8("重做 填充 0x1000-0x1FFF(&R)"));
    Find<QAction>("mRedo")->trigger();
    EXPECT_EQ(RedoText(), QString::fromUtf8("重做 填充 0x1800-0x27FF(&R)"));
    Find<QAction>("mRedo")->trigger();
    Find<QAction>("mRedo")->trigger();
    EXPECT_EQ(Core().GetByte(0x1000), 0x5A);
    EXPECT_EQ(Core().GetByte(0x2000), 0xA5);
    EXPECT_EQ(Core().GetByte(0x30), 0x11);
    EXPECT_EQ(RedoText(), QString::fromUtf8("重做(&R)"));
    EXPECT_FALSE(Find<QAction>("mRedo")->isEnabled());
}

TEST_F(BufferToolsTest, AChipReadIsOneStepUnlessItExceedsTheBudget) {
    Start();
    SelectW25Q80();
    std::vector<uint8_t> chip(1048576);
    for (size_t i = 0; i < chip.size(); ++i)
        chip[i] = static_cast<uint8_t>(i * 13);
    ch341sim_flash_write(0, static_cast<uint32_t>(chip.size()), chip.data());
    Core().ChangeByte(0xFF, 0x42, 7);
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    EXPECT_EQ(Core().GetByte(7), chip[7]);
    EXPECT_FALSE(Core().DataModified());
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 读取芯片(&U)"));
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(7), 0x42);
    EXPECT_EQ(Core().GetByte(8), 0xFF);
    // Not what the chip holds any more: Save and closing must not take it as saved.
    EXPECT_TRUE(Core().DataModified());
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(7), 0xFF);
    Find<QAction>("mRedo")->trigger();
    Find<QAction>("mRedo")->trigger();
    EXPECT_EQ(Core().GetByte(8), chip[8]);
    EXPECT_TRUE(Boxes.empty());

    // A 2 MiB chip with a 1 MiB history: the read empties the history and says so.
    Window.reset();
    ConfigText("[Config]\nDriverDLL=" CH341SIM_PATH "\nUndoBudgetMiB=1\n");
    Simulator("[spi]\nsize = 2097152\njedec = EF4015\nrems = EF14\n");
    Start();
    Choose("cbChipType", "25 SPI FLASH");
    Choose("cbManufacture", "Winbond");
    Choose("cbChipName", "W25Q16BV");
    Core().ChangeByte(0xFF, 0x42, 7);
    ASSERT_TRUE(Find<QAction>("mRead")->isEnabled()) << Status().toStdString();
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "缓冲区 (2097152 字节) 超出撤销历史的容量 (1048576 字节): 历史已清空, 这一步无法撤销.");
    EXPECT_FALSE(Find<QAction>("mUndo")->isEnabled());
    EXPECT_NE(Core().GetByte(7), 0x42);
}

TEST_F(BufferToolsTest, AFileLoadIsOneStepAndARefusedFileIsNone) {
    Start();
    SelectW25Q80();
    Core().ChangeByte(0xFF, 0x42, 7);
    Window->OpenBufferFile(QString::fromStdString(WriteFile("some&thing.bin", std::string(64, 'A'))));
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 打开 some&&thing.bin(&U)"));
    Boxes.clear();
    Window->Guarded(
        [&] { Window->OpenBufferFile(QString::fromStdString(WriteFile("bad.hex", ":10000000ZZ\n"))); });
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(UndoText(), QString::fromUtf8("撤销 打开 some&&thing.bin(&U)"));
    Find<QAction>("mUndo")->trigger();
    EXPECT_EQ(Core().GetByte(0), 0xFF);
    EXPECT_EQ(Core().GetByte(7), 0x42);
}

TEST_F(BufferToolsTest, CompareListsHighlightsAndJumps) {
    Start();
    SelectW25Q80();
    FillRange("5A", "10", "1F");
    Core().ChangeByte(0xFF, 0x00, 0x80000);
    // The file: blank, but two bytes at 0x18 that agree with the buffer and one more at the end.
    std::string file(1048576 + 1, '\xFF');
    file[0x18] = file[0x19] = 0x5A;
    file.back() = 0;
    std::string name = WriteFile("other.bin", file);
    Window->FileDialogRunner = [&](QFileDialog&) { return QString::fromStdString(name); };
    Find<QAction>("mCompare")->trigger();

    auto* list = Find<QTreeWidget>("DifferencesList");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    auto row = [&](int i) {
        auto* item = list->topLevelItem(i);
        return (item->text(0) + " " + item->text(1) + " " + item->text(2)).toStdString();
    };
    EXPECT_EQ(row(0), "0x00000010 0x00000017 8");
    EXPECT_EQ(row(1), "0x0000001A 0x0000001F 6");
    EXPECT_EQ(row(2), "0x00080000 0x00080000 1");
    EXPECT_EQ(row(3), "0x00100000 0x00100000 1");
    EXPECT_TRUE(Find<QDockWidget>("DifferencesDock")->isVisible());
    const QString summary = Find<QLabel>("DifferencesSummary")->text();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("与 other.bin 不同: 16 字节, 4 处.")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("缓冲区 1048576 字节, 文件 1048577 字节")))
        << summary.toStdString();
    EXPECT_TRUE(Window->Editor().IsHighlighted(0x10, 0x10));
    EXPECT_FALSE(Window->Editor().IsHighlighted(0x18, 0x19));
    EXPECT_TRUE(Window->Editor().IsHighlighted(0x80000, 0x80000));
    EXPECT_TRUE(Tools().ChipMap().HasDifferences());

    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(Core().CaretPosition(), 0x80000);
    list->setCurrentItem(list->topLevelItem(3)); // beyond the buffer: its last byte
    EXPECT_EQ(Core().CaretPosition(), 1048575);

    // The next edit ends the highlighting, in the editor and on the map.
    Core().ChangeByte(0xFF, 0x01, 0x40);
    EXPECT_FALSE(Window->Editor().HasHighlights());
    EXPECT_FALSE(Tools().ChipMap().HasDifferences());

    // An equal file.
    std::vector<uint8_t> same(Core().Data(), Core().Data() + Core().DataLength());
    name = WriteFile("same.bin", std::string(same.begin(), same.end()));
    Find<QAction>("mCompare")->trigger();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(Find<QLabel>("DifferencesSummary")->text(), QString::fromUtf8("缓冲区与 same.bin 相同."));
}

TEST_F(BufferToolsTest, ChipMapShowsSectorsAndJumpsOnClick) {
    Start();
    SelectW25Q80();
    FillRange("00", "80000", "80FFF");
    WaitForBlocks();
    const auto& blocks = Tools().Blocks();
    EXPECT_EQ(blocks.BlockCount(), 256u);
    EXPECT_EQ(blocks.State(0), TBufferBlockCache::TBlockState::Blank);
    EXPECT_EQ(blocks.State(0x80), TBufferBlockCache::TBlockState::Used);
    EXPECT_EQ(blocks.State(0x81), TBufferBlockCache::TBlockState::Blank);

    TChipMap& map = Tools().ChipMap();
    ASSERT_GT(map.height(), 20);
    const int y = map.RowOf(0x80000);
    EXPECT_EQ(map.AddressAt(y) / 4096, 0x80u) << y;
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(static_cast<uint32_t>(Core().CaretPosition()), map.AddressAt(y));
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(5, map.height() - 1));
    EXPECT_EQ(Core().CaretPosition(), 0xFF000);
    // What the strip shows, as painted: the used sector's row differs from a blank one's.
    const QImage image = map.grab().toImage();
    EXPECT_NE(image.pixel(5, y), image.pixel(5, 2));
}

TEST_F(BufferToolsTest, CrcInTheStatusBarAndTheChecksumsDialog) {
    Start();
    SelectW25Q80();
    auto* crc = Find<QLabel>("spCrc");
    const std::string blank(1048576, '\xFF');
    QTRY_COMPARE_WITH_TIMEOUT(crc->text(), "CRC-32: " + Crc(blank), 20000);
    FillRange("5A", "10", "1F");
    std::string filled = blank;
    std::fill_n(filled.begin() + 0x10, 16, '\x5A');
    QTRY_COMPARE_WITH_TIMEOUT(crc->text(), "CRC-32: " + Crc(filled), 20000);
    Core().SelectRange(0x08, 0x1017);
    QTRY_COMPARE_WITH_TIMEOUT(crc->text(), "CRC-32 0x00000008-0x00001017: " + Crc(filled.substr(8, 0x1010)),
                              20000);

    QString shown;
    AnswerNextDialog(false, [&](QDialog& dialog) {
        auto* text = dialog.findChild<QPlainTextEdit*>("ChecksumText");
        QTRY_VERIFY_WITH_TIMEOUT(!text->toPlainText().isEmpty(), 20000);
        shown = text->toPlainText();
        dialog.findChild<QPushButton*>("BtnCopy")->click();
    });
    Find<QAction>("mChecksums")->trigger();
    EXPECT_TRUE(shown.startsWith("crc32 " + Crc(filled.substr(8, 0x1010)) + "\nsha256 "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("\nsum16 ")) << shown.toStdString();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QString::fromUtf8("0x00000008-0x00001017 (4112 字节)\ncrc32 ")))
        << copied.toStdString();
}

// 32 MiB are summed a piece at a time off the GUI thread: the dialog takes events between the pieces,
// Stop ends the sums unfinished, and the window and the dialog work as before afterwards.
TEST_F(BufferToolsTest, TheChecksumsOfALargeBufferAreWorkedOutInTheBackgroundAndCanBeStopped) {
    Start();
    Choose("cbChipType", "25 SPI FLASH");
    Choose("cbManufacture", "Winbond");
    Choose("cbChipName", "W25Q256JV");
    ASSERT_EQ(Core().DataLength(), 32 << 20);
    for (int i = 0; i < Core().DataLength(); i += 4093)
        Core().SetByte(i, static_cast<uint8_t>(i >> 8));

    bool stopped = false;
    AnswerNextDialog(false, [&](QDialog& dialog) {
        // Stop comes before the event loop could take the second piece's result.
        auto* stop = dialog.findChild<QPushButton*>("BtnStop");
        ASSERT_TRUE(stop->isEnabled());
        stop->click();
        auto* text = dialog.findChild<QPlainTextEdit*>("ChecksumText");
        QTRY_VERIFY_WITH_TIMEOUT(!text->toPlainText().isEmpty(), 20000);
        EXPECT_EQ(text->toPlainText(), QString::fromUtf8("已停止: 校验和没有算完."));
        EXPECT_LT(dialog.findChild<QProgressBar*>("ChecksumProgress")->value(), 100);
        EXPECT_FALSE(dialog.findChild<QPushButton*>("BtnCopy")->isEnabled()) << "nothing to copy";
        EXPECT_FALSE(stop->isEnabled());
        stopped = true;
    });
    Find<QAction>("mChecksums")->trigger();
    EXPECT_TRUE(stopped);

    // The window is usable, and the next time the sums run to their end, each piece shown on the bar.
    Core().SetByte(5, 0x42);
    std::vector<uint8_t> bytes(static_cast<size_t>(Core().DataLength()));
    Core().ReadRange(bytes.data(), 0, Core().DataLength());
    const QString expected =
        QString::fromStdString(ChecksumLines(ComputeChecksums(bytes.data(), bytes.size()))).trimmed();
    QString shown;
    std::set<int> steps;
    AnswerNextDialog(false, [&](QDialog& dialog) {
        auto* bar = dialog.findChild<QProgressBar*>("ChecksumProgress");
        steps.insert(bar->value());
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { steps.insert(value); });
        auto* text = dialog.findChild<QPlainTextEdit*>("ChecksumText");
        QTRY_VERIFY_WITH_TIMEOUT(!text->toPlainText().isEmpty(), 60000);
        shown = text->toPlainText();
        EXPECT_TRUE(dialog.findChild<QPushButton*>("BtnCopy")->isEnabled());
    });
    Find<QAction>("mChecksums")->trigger();
    EXPECT_EQ(shown, expected);
    EXPECT_GE(steps.size(), 8u) << "0 %, one step per 4 MiB piece, 100 %";
    EXPECT_TRUE(steps.count(100));
}

TEST_F(BufferToolsTest, AFailedVerifyListsWhereTheChipDiffers) {
    Start();
    SelectW25Q80();
    FillRange("5A", "2000", "2FFF");
    Core().ChangeByte(0xFF, 0x00, 0xFFFFF);
    QTest::mouseClick(Find<QToolButton>("BtnVerify"), Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"芯片内容与缓冲区内容不一致."}));
    auto* list = Find<QTreeWidget>("DifferencesList");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "0x00002000");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "4096");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "0x000FFFFF");
    EXPECT_EQ(Find<QLabel>("DifferencesSummary")->text(),
              QString::fromUtf8("芯片与缓冲区不同: 4097 字节, 2 处."));
    // The buffer is left as it was, still unsaved, and the failure still shows.
    EXPECT_EQ(Core().GetByte(0x2000), 0x5A);
    EXPECT_TRUE(Core().DataModified());
    EXPECT_TRUE(UseTime().contains(QString::fromUtf8("失败"))) << UseTime().toStdString();
    EXPECT_TRUE(Window->Editor().IsHighlighted(0x2000, 0x2000));
}
