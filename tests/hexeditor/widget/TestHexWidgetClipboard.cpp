// Copy, cut and paste through the system clipboard (offscreen platform).
#include "HexClipData.h"
#include "HexWidgetFixture.h"
#include "TFormatSelDialog.h"
#include "THexClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMimeData>

namespace {

class THexClipboardTest : public THexWidgetTest {
protected:
    void SetUp() override {
        THexWidgetTest::SetUp();
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        TFormatSelDialog::TestAnswer = nullptr;
        THexWidgetTest::TearDown();
    }

    void Select(std::initializer_list<uint8_t> bytes, int at) {
        const std::vector<uint8_t> data(bytes);
        Core().WriteRange(data.data(), at, static_cast<int>(data.size()));
        Core().SelectRange(at, at + static_cast<int>(data.size()) - 1);
    }
    static const QMimeData& Clip() { return *QApplication::clipboard()->mimeData(); }
    static void PutOnClipboard(const QString& mime, const QByteArray& data) {
        auto* mimeData = new QMimeData;
        mimeData->setData(mime, data);
        QApplication::clipboard()->setMimeData(mimeData);
    }
    static void PutText(const QString& text) { QApplication::clipboard()->setText(text); }
    [[nodiscard]] std::vector<uint8_t> Bytes(int from, int count) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        Core().ReadRange(bytes.data(), from, count);
        return bytes;
    }
};

} // namespace

TEST_F(THexClipboardTest, CopyOffersTextHexTextAndTheByteFormats) {
    Select({0x41, 0x42, 0x00, 0x43}, 5);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip().text(), "AB");
    EXPECT_EQ(Clip().data("application/octet-stream"), QByteArray("AB\0C", 4));
    EXPECT_EQ(Clip().data("application/x-regedit-hexdata"), QByteArray("\x04\0\0\0AB\0C\0", 9));
    EXPECT_EQ(Clip().data("application/x-vellcrest-hexdata"),
              QByteArray("HXED\x01\0\x01\0\x04\0\0\0AB\0C\0", 17));

    Core().SetClipboardAsHexText(true);
    ASSERT_TRUE(Editor->CopySelection());
    EXPECT_EQ(Clip().text(), "41420043");
    Core().SetSwapNibbles(true);
    ASSERT_TRUE(Editor->CopySelection());
    EXPECT_EQ(Clip().text(), "14240034");
}

TEST_F(THexClipboardTest, CopyHoldsTheBytesOfTheMomentAndNeedsASelection) {
    Core().ClearSelection();
    EXPECT_FALSE(Editor->CopySelection());
    const QMimeData* none = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(none == nullptr || !none->hasFormat("application/x-vellcrest-hexdata"));

    Select({1, 2, 3}, 0);
    ASSERT_TRUE(Editor->CopySelection());
    const uint8_t changed = 0x77;
    Core().WriteRange(&changed, 1, 1);
    EXPECT_EQ(Clip().data("application/octet-stream"), QByteArray("\x01\x02\x03", 3));
}

TEST_F(THexClipboardTest, PasteOfTheOwnFormatInsertsTheBytesAndSelectsThem) {
    Select({0xDE, 0xAD}, 0);
    ASSERT_TRUE(Editor->CopySelection());
    Core().MoveCaretTo(20);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Core().DataLength(), 66);
    EXPECT_EQ(Bytes(19, 4), (std::vector<uint8_t>{19, 0xDE, 0xAD, 20}));
    EXPECT_EQ(Core().SelectionLow(), 20);
    EXPECT_EQ(Core().SelectionHigh(), 21);
    EXPECT_EQ(Core().UndoStorage().Description(), "Paste from clipboard");
}

TEST_F(THexClipboardTest, PasteOfTextAsHexDigits) {
    PutText("12 AB");
    Core().SetClipboardAsHexText(true);
    Core().MoveCaretTo(3);
    ASSERT_TRUE(Editor->PasteFromClipboard());
    EXPECT_EQ(Bytes(2, 4), (std::vector<uint8_t>{2, 0x12, 0xAB, 3}));

    Core().SetClipboardAsHexText(false);
    Core().MoveCaretTo(0);
    ASSERT_TRUE(Editor->PasteFromClipboard());
    EXPECT_EQ(Bytes(0, 6), (std::vector<uint8_t>{'1', '2', ' ', 'A', 'B', 0}));
}

TEST_F(THexClipboardTest, FixedLengthPasteOverwritesWithoutChangingTheLength) {
    PutOnClipboard("application/octet-stream", QByteArray("\xA0\xA1\xA2\xA3", 4));
    Core().SetNoSizeChange(true);
    Core().MoveCaretTo(10);
    ASSERT_TRUE(Editor->PasteAvailable());
    ASSERT_TRUE(Editor->PasteFromClipboard());
    EXPECT_EQ(Core().DataLength(), 64);
    EXPECT_EQ(Bytes(9, 6), (std::vector<uint8_t>{9, 0xA0, 0xA1, 0xA2, 0xA3, 14}));

    // Data without bytes cannot be pasted over a fixed length.
    PutText("zz");
    Core().SetClipboardAsHexText(true);
    EXPECT_FALSE(Editor->PasteAvailable());
}

TEST_F(THexClipboardTest, NothingIsPastedOrCutInAReadOnlyView) {
    Select({5, 6}, 0);
    ASSERT_TRUE(Editor->CopySelection());
    Core().SetReadOnlyView(true);
    EXPECT_FALSE(Editor->PasteAvailable());
    EXPECT_FALSE(Editor->PasteFromClipboard());
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(Editor->CutSelection());
    EXPECT_EQ(Core().DataLength(), 64);
    EXPECT_FALSE(Core().UndoAvailable());
}

TEST_F(THexClipboardTest, CutCopiesAndRemovesUnlessTheLengthIsFixed) {
    Select({0x31, 0x32}, 4);
    Core().SetDataModified(false);
    Core().SetNoSizeChange(true);
    EXPECT_FALSE(Editor->CutSelection());
    EXPECT_EQ(Core().DataLength(), 64);

    Core().SetNoSizeChange(false);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Core().DataLength(), 62);
    EXPECT_EQ(Core().GetByte(4), 6);
    EXPECT_EQ(Clip().text(), "12");
    EXPECT_EQ(Core().UndoStorage().Description(), "Cut to clipboard");
}

TEST_F(THexClipboardTest, DamagedOrUnknownClipboardDataPastesNothing) {
    // A count that promises more bytes than the blob holds.
    PutOnClipboard("application/x-vellcrest-hexdata", QByteArray("HXED\x01\0\x01\0\xFF\xFF\xFF\x7F\x01", 13));
    EXPECT_TRUE(Editor->PasteAvailable());
    EXPECT_FALSE(Editor->PasteFromClipboard());
    PutOnClipboard("x-unknown/format", "abc");
    EXPECT_FALSE(Editor->PasteAvailable());
    PutText("abc");
    Editor->SetSupportsOtherClipFormats(false);
    EXPECT_FALSE(Editor->PasteAvailable());
    EXPECT_EQ(Core().DataLength(), 64);
    EXPECT_FALSE(Core().UndoAvailable());
}

TEST_F(THexClipboardTest, SeveralForeignFormatsAskWhichOneToTake) {
    auto* mime = new QMimeData;
    mime->setData("text/plain", "4142");
    mime->setData("text/html", "<i>");
    QApplication::clipboard()->setMimeData(mime);

    std::vector<QString> shown;
    TFormatSelDialog::TestAnswer = [&](TFormatSelDialog& dialog) {
        for (int i = 0; i < dialog.FormatList().count(); ++i)
            shown.push_back(dialog.FormatList().item(i)->text());
        EXPECT_EQ(dialog.windowTitle(), "Select data format");
        EXPECT_TRUE(dialog.HexTextEnabled());
        dialog.SetHexText(true);
        return true;
    };
    Core().MoveCaretTo(0);
    ASSERT_TRUE(Editor->PasteFromClipboard());
    EXPECT_EQ(shown, (std::vector<QString>{"Text", "HTML Format"}));
    EXPECT_EQ(Bytes(0, 3), (std::vector<uint8_t>{0x41, 0x42, 0}));
    EXPECT_TRUE(Core().ClipboardAsHexText());

    // The choice is remembered for the next paste; the check box only counts for plain text.
    int preselected = -1;
    TFormatSelDialog::TestAnswer = [&](TFormatSelDialog& dialog) {
        dialog.SetSelectedIndex(1);
        EXPECT_FALSE(dialog.HexTextEnabled());
        dialog.SetHexText(false);
        return true;
    };
    ASSERT_TRUE(Editor->PasteFromClipboard());
    TFormatSelDialog::TestAnswer = [&](TFormatSelDialog& dialog) {
        preselected = dialog.SelectedIndex();
        return false;
    };
    const int length = Core().DataLength();
    EXPECT_FALSE(Editor->PasteFromClipboard());
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(Core().DataLength(), length);
    EXPECT_TRUE(Core().ClipboardAsHexText());
}

TEST_F(THexClipboardTest, OwnDataStaysOnTheClipboardAfterTheEditorOnlyWhenAskedTo) {
    for (const bool keep : {true, false}) {
        Editor->SetFlushClipboardAtShutDown(keep);
        Select({7, 8}, 0);
        ASSERT_TRUE(Editor->CopySelection());
        Editor.reset();
        const QMimeData* left = QApplication::clipboard()->mimeData();
        const bool present = left != nullptr && left->hasFormat("application/x-vellcrest-hexdata");
        EXPECT_EQ(present, keep);
        if (keep) {
            EXPECT_EQ(left->data("application/octet-stream"), QByteArray("\x07\x08", 2));
        }
        SetUp();
    }

    // Data another program placed later is left alone.
    Select({1}, 0);
    ASSERT_TRUE(Editor->CopySelection());
    PutText("theirs");
    Editor.reset();
    EXPECT_EQ(QApplication::clipboard()->text(), "theirs");
    SetUp();
}
