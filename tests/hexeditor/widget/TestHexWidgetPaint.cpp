// Painting: a few pixel facts of a rendered buffer, and the notifications of the view.
#include "HexWidgetFixture.h"

#include "THexBusyCursor.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>

namespace {

const QColor White(255, 255, 255);
// The background of the field that holds the caret; the tests compare cell corners against it and
// its inverse.
const QColor ActiveField(224, 240, 255);

// Colours that cannot be mistaken for one another.
THexColors TestColors(const TCustomHexEditor& editor) {
    // Starts from the editor's own colours, so every field not overwritten here keeps its value.
    THexColors colors = editor.Colors();
    colors.Background = White;
    colors.ActiveFieldBackground = ActiveField;
    colors.OffsetBackground = QColor(200, 200, 200);
    colors.CurrentOffsetBackground = QColor(100, 100, 100);
    colors.Offset = QColor(0, 0, 0);
    colors.CurrentOffset = QColor(255, 255, 255);
    return colors;
}

} // namespace

class THexPaintTest : public THexWidgetTest {
protected:
    void SetUp() override {
        THexWidgetTest::SetUp();
        Editor->SetColors(TestColors(*Editor));
        // Painting differs with and without focus (see the unfocused-selection test), so every
        // paint test starts from a focused editor.
        ASSERT_TRUE(Editor->hasFocus());
    }

    QImage Render() {
        // Pending events are processed first so queued repaints and layout changes are in place
        // before the viewport is grabbed into an image.
        ProcessEvents();
        return Editor->viewport()->grab().toImage();
    }
    // The top-left pixel of a cell: background, never ink.
    QColor CellCorner(const QImage& image, const THexCell& cell) {
        const QRect rect = Editor->CellRect(cell);
        return image.pixelColor(rect.topLeft());
    }
    // A pixel in the gap a wide cell leaves right of its character.
    QColor CellGap(const QImage& image, const THexCell& cell) {
        const QRect rect = Editor->CellRect(cell);
        // One pixel past the character width lies right of the glyph, in the fill between this
        // cell and the next.
        return image.pixelColor(rect.left() + Editor->CharWidth() + 1, rect.center().y());
    }
    // Whether any pixel of the cell's character area has the colour's dominant channel.
    bool HasInk(const QImage& image, const THexCell& cell, const QColor& background) {
        const QRect rect = Editor->CellRect(cell);
        // Only the first CharWidth pixels of each row are scanned, and the first pixel that
        // differs from background counts as ink; a cell filled entirely with background returns
        // false.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x < rect.left() + Editor->CharWidth(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }
};

TEST_F(THexPaintTest, SelectedCellsAreInvertedAndOnlyTheGapsBetweenThemFilled) {
    // With two bytes per column a gap follows every second byte, so in the selection 4..7 the gap
    // after byte 5 lies inside it and the gap after byte 7 closes it.
    Editor->SetBytesPerColumn(2);
    Core().SetCaret({20, true, false}); // the hex field is not the active one
    Core().SelectRange(4, 7);
    const QImage image = Render();
    const THexLayout& layout = Editor->Layout();
    // A selected cell shows the inverse of the background it would otherwise have: white in the
    // inactive hex field.
    const QColor inverted = InvertedColor(White);
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(6)), inverted);
    EXPECT_EQ(CellGap(image, layout.CellOfCaret({5, false, true})), inverted); // between bytes 5 and 6
    EXPECT_EQ(CellGap(image, layout.CellOfCaret({7, false, true})), White);    // after the selection
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(8)), White);
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(3)), White);
    // The character field holds the caret, so its cells have the ActiveField background and a
    // selected one shows that colour's inverse.
    EXPECT_EQ(CellCorner(image, layout.CharCellOf(5)), InvertedColor(ActiveField));
}

TEST_F(THexPaintTest, ChangedBytesUseTheChangedColours) {
    Core().SetCaret({9, false, false});
    // Typing a digit at byte 9 changes that byte, so both its hex and its character cell take
    // ChangedBackground.
    Type("3");
    const QImage image = Render();
    const THexLayout& layout = Editor->Layout();
    const QColor changed = Editor->Colors().ChangedBackground;
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(9)), changed);
    EXPECT_EQ(CellCorner(image, layout.CharCellOf(9)), changed);
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(10)), ActiveField); // the caret's field
    // The comparison with the changed colour checks that the digit is still drawn on top of the
    // new background.
    EXPECT_TRUE(HasInk(image, layout.HexCellOf(9), changed));
}

TEST_F(THexPaintTest, HexDigitsAlternateColumnColoursAndTheCaretInvertsItsCell) {
    Core().SetCaret({40, false, false});
    const QImage image = Render();
    const THexLayout& layout = Editor->Layout();
    auto dominant = [&](const THexCell& cell) {
        const QRect rect = Editor->CellRect(cell);
        // Starts from white and keeps the pixel of lowest lightness in the glyph area, i.e. the
        // digit's ink.
        QColor darkest = White;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x < rect.left() + Editor->CharWidth(); ++x)
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        return darkest;
    };
    const QColor odd = dominant(layout.HexCellOf(0x10 + 8)); // byte 0x18: "1" in column group 8
    const QColor even = dominant(layout.HexCellOf(0x10 + 9));
    // Digits of the odd column group are strongly blue, blue exceeding red by more than 100, and
    // the next group's digits are less blue.
    EXPECT_GT(odd.blue(), odd.red() + 100);
    EXPECT_LT(even.blue(), odd.blue());
    // The caret: the cell's top-left pixel turns from the active colour to its inverse.
    EXPECT_EQ(CellCorner(image, layout.HexCellOf(40)), InvertedColor(ActiveField));
}

TEST_F(THexPaintTest, UnfocusedSelectionTurnsGreyOrHides) {
    Core().SetCaret({20, false, false});
    Core().SelectRange(2, 3);
    Editor->clearFocus();
    ASSERT_FALSE(Editor->hasFocus());
    const THexCell cell = Editor->Layout().HexCellOf(2);
    // Without focus and with default settings the selection still shows as the inverse of the
    // field background.
    EXPECT_EQ(CellCorner(Render(), cell), InvertedColor(ActiveField));
    Editor->SetGraySelectionIfNotFocused(true);
    // With grey selection on, the same corner becomes GreyColor of that inverse; hiding the
    // selection then leaves the plain ActiveField background.
    EXPECT_EQ(CellCorner(Render(), cell), GreyColor(InvertedColor(ActiveField)));
    Editor->SetHideSelection(true);
    EXPECT_EQ(CellCorner(Render(), cell), ActiveField);
}

TEST_F(THexPaintTest, GutterShowsTheCaretRowAndBookmarkIcons) {
    Core().SetCaret({0x25, false, false});
    // Byte 0x31 is 49, data row 49 / 16 = 3, which is widget row 5 since data starts at row 2; the
    // caret byte 0x25 = 37 sits on widget row 4.
    Core().ToggleBookmark(0, 0x31, false);
    const QImage image = Render();
    const QRect caretRow = Editor->CellRect({0, Editor->CaretCell().Row});
    const QRect otherRow = Editor->CellRect({0, 2});
    // Pixel x = 1 is inside the gutter; the caret's row uses CurrentOffsetBackground (100 grey)
    // and other rows OffsetBackground (200 grey).
    EXPECT_EQ(image.pixelColor(1, caretRow.top()), QColor(100, 100, 100));
    EXPECT_EQ(image.pixelColor(1, otherRow.top()), QColor(200, 200, 200));
    const QRect markRow = Editor->CellRect({0, 5});
    const QImage icon = Editor->BookmarkIcons().Icon(0, false).toImage();
    // The icon is centred vertically in its row and drawn from x = 3, so image pixel (3 + 5,
    // iconTop + 1) shows icon pixel (5, 1).
    const int iconTop = markRow.top() + (markRow.height() - THexBookmarkIcons::IconSize) / 2;
    EXPECT_EQ(image.pixelColor(3 + 5, iconTop + 1), icon.pixelColor(5, 1));
    // The compared icon pixel must differ from the gutter colour, or the previous check would pass
    // with no icon drawn.
    EXPECT_NE(icon.pixelColor(5, 1), QColor(200, 200, 200));
    EXPECT_EQ(image.pixelColor(3, iconTop), QColor(200, 200, 200)); // transparent corner
}

TEST_F(THexPaintTest, MirrorFrameMarksTheCaretByteInTheOtherField) {
    // With the focus frame off, the test looks at the frame drawn around the caret byte in the
    // other field.
    Editor->SetFocusFrame(false);
    Core().SetCaret({3, false, false});
    const QImage image = Render();
    const QRect frame = Editor->CellRect(Editor->Layout().CharCellOf(3));
    // Byte 3's character cell has the frame colour on its left edge at mid-height and on its top
    // edge at the character width.
    EXPECT_EQ(image.pixelColor(frame.left(), frame.center().y()), Editor->Colors().CursorFrame);
    EXPECT_EQ(image.pixelColor(frame.left() + Editor->CharWidth(), frame.top()),
              Editor->Colors().CursorFrame);
}

TEST_F(THexPaintTest, DrawCellHandlerSeesTheTextAndCanDrawInstead) {
    // Byte 1 = 0x4E has its hex digits on row 2 in columns 4 and 5, so the handler sees "4" for
    // column 4.
    Core().SetByte(1, 0x4E);
    QString seen;
    Editor->OnDrawCell = [&](TCustomHexEditor&, QPainter& canvas, int col, int row, QString& text,
                             const QRect& rect, bool& defaultDraw) {
        if (row == 2 && col == 4) {
            seen = text;
            canvas.fillRect(rect, Qt::red);
            // Clearing defaultDraw suppresses the normal drawing of that cell, so the red fill
            // survives, while column 6 (byte 2) is painted as usual.
            defaultDraw = false;
        }
    };
    const QImage image = Render();
    EXPECT_EQ(seen, "4");
    EXPECT_EQ(CellCorner(image, {4, 2}), QColor(Qt::red));
    EXPECT_EQ(CellCorner(image, {6, 2}), ActiveField);
}

TEST_F(THexPaintTest, OnlyVisibleRowsArePainted) {
    // 16000 bytes make 1000 rows, far more than fit in the viewport.
    Fill(16 * 1000);
    int painted = 0;
    Editor->OnDrawCell = [&](TCustomHexEditor&, QPainter&, int, int row, QString&, const QRect&, bool&) {
        // Rows 0 and 1 are not data rows, so only data cells are counted.
        if (row >= 2)
            ++painted;
    };
    (void)Render();
    // One extra row allows for a partly visible row at the bottom.
    const int rowsOnScreen = Editor->VisibleRowCount() + 1;
    EXPECT_GT(painted, 0);
    // Each row has at most 16 * 3 + 1 = 49 cells: two hex digits and one character per byte, plus
    // one more column.
    EXPECT_LE(painted, rowsOnScreen * (16 * 3 + 1));
}

TEST_F(THexWidgetTest, ABurstOfChangesGivesOneSelectionChangedNotification) {
    int calls = 0;
    Editor->SetSelectionChangedHandler([&](THexEditorCore&) { ++calls; });
    QSignalSpy spy(Editor.get(), &TCustomHexEditor::selectionChanged);
    // Twenty byte and caret changes plus a key press all happen before any event processing.
    for (int i = 0; i < 10; ++i) {
        Core().SetByte(i, 0xAA);
        Core().SetCaret({i, false, false});
    }
    Key(Qt::Key_Right);
    // Nothing is delivered synchronously, and one round of event processing gives exactly one
    // handler call and one signal; a second round adds none.
    EXPECT_EQ(calls, 0);
    ProcessEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(spy.count(), 1);
    ProcessEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(THexWidgetTest, BusyCursorIsTheApplicationsWaitCursor) {
    {
        // A THexBusyCursor sets the application's override cursor to the wait cursor for its
        // lifetime; once it goes out of scope no override cursor remains.
        THexBusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(THexPaintTest, GutterEdgeIsSunkenOrAGridLine) {
    // The gutter's width is that of column 0, so its edge is the last two pixel columns before
    // that x.
    const int gutter = Editor->Layout().ColWidth(0);
    const int y = Editor->CellRect({0, 3}).center().y();
    QImage image = Render();
    // In 3D mode the edge is sunken: the palette's Dark colour outermost and Light just inside it.
    EXPECT_EQ(image.pixel(gutter - 1, y), Editor->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(gutter - 2, y), Editor->palette().color(QPalette::Light).rgb());
    THexColors colors = Editor->Colors();
    colors.Grid = QColor(255, 0, 0);
    Editor->SetColors(colors);
    Editor->SetDrawGutter3D(false);
    Editor->SetDrawGridLines(true);
    image = Render();
    // With 3D off and grid lines on, the gutter edge and the bottom line of each data cell take
    // the Grid colour.
    EXPECT_EQ(image.pixelColor(gutter - 1, y), colors.Grid);
    const QRect cell = Editor->CellRect(Editor->Layout().HexCellOf(20));
    EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.bottom()), colors.Grid);
}

TEST_F(THexPaintTest, CaretBlinksWhileFocused) {
    // The flash time is application-wide; 600 ms keeps the wait for the caret to blink off well
    // inside the 3000 ms timeout.
    QApplication::setCursorFlashTime(600);
    Core().SetCaret({5, false, false});
    EXPECT_TRUE(Editor->CaretBlinkOn());
    QTRY_VERIFY_WITH_TIMEOUT(!Editor->CaretBlinkOn(), 3000);
    const THexCell cell = Editor->Layout().HexCellOf(5);
    // The image is grabbed directly, not through Render, whose event processing could let the
    // blink timer show the caret again before the pixel is read.
    EXPECT_EQ(CellCorner(Editor->viewport()->grab().toImage(), cell), ActiveField); // before it shows again
    Key(Qt::Key_Right); // every move shows the caret at once
    EXPECT_TRUE(Editor->CaretBlinkOn());
    // Set back to 1000 because the flash time outlives this test.
    QApplication::setCursorFlashTime(1000);
}
