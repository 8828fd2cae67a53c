// Mouse: clicks place the caret, dragging selects, a click on the selection waits for the release.
#include "HexWidgetFixture.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

// Mouse events go to the viewport, not to the editor widget itself, so every QTest call in this
// file targets the widget this returns.
QWidget* View(THexEditorEx& editor) {
    return editor.viewport();
}

} // namespace

TEST_F(THexWidgetTest, ClickPlacesTheCaretOnTheCellUnderThePointer) {
    // The triple {21, false, true} names one hex-field caret position; clicking the cell that
    // layout gives for it must reproduce exactly the same triple.
    const THexCell cell = Editor->Layout().CellOfCaret({21, false, true});
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier, CellPoint(cell));
    EXPECT_EQ(Core().Caret(), (THexCaret{21, false, true}));
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier,
                      CellPoint(Editor->Layout().CharCellOf(40)));
    // A click in the character field sets the middle flag and clears the last one, and a plain
    // click leaves no selection behind.
    EXPECT_EQ(Core().Caret(), (THexCaret{40, true, false}));
    EXPECT_FALSE(Core().SelectionAvailable());

    // The gutter, the ruler and the separator do not move the caret.
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier, CellPoint({0, 3}));
    // Column 6 of row 0 is on the ruler, above the data rows that begin at row 2.
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier, CellPoint({6, 0}));
    // A right click on the separator leaves the caret alone, while a left click there (next test)
    // moves it.
    QTest::mouseClick(View(*Editor), Qt::RightButton, Qt::NoModifier,
                      CellPoint({Editor->Layout().SeparatorCol(), 3}));
    EXPECT_EQ(Core().Caret(), (THexCaret{40, true, false}));
}

TEST_F(THexWidgetTest, ClickBeyondTheDataGoesToTheLastByte) {
    // With 20 bytes the last byte is 19, and row 3 holds bytes 16 to 31 at 16 bytes per row.
    Fill(20);
    // Hex digits start at column 2, two columns per byte, so column 22 is byte 10 of row 3, i.e.
    // byte 26, which lies past the data; the caret clamps to byte 19.
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier, CellPoint({2 + 2 * 10, 3}));
    EXPECT_EQ(Core().Caret(), (THexCaret{19, false, false}));
    // Row 2 holds bytes 0 to 15, so the left click on its separator lands on byte 15's last hex
    // digit.
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier,
                      CellPoint({Editor->Layout().SeparatorCol(), 2}));
    EXPECT_EQ(Core().Caret(), (THexCaret{15, false, true})); // a left click on the separator: last hex cell
}

TEST_F(THexWidgetTest, DraggingSelectsFromThePressToThePointer) {
    const QPoint from = CellPoint(Editor->Layout().HexCellOf(18));
    const QPoint to = CellPoint(Editor->Layout().CellOfCaret({37, false, true}));
    QTest::mousePress(View(*Editor), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(View(*Editor), to);
    // A move event whose buttons state holds the left button is sent by hand, so the drag is seen
    // whatever button state QTest::mouseMove reports.
    QMouseEvent move(QEvent::MouseMove, to, View(*Editor)->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(View(*Editor), &move);
    QTest::mouseRelease(View(*Editor), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(Core().SelectionLow(), 18);
    EXPECT_EQ(Core().SelectionHigh(), 37);
    EXPECT_EQ(Core().Caret().Position, 37);
    // Releasing the button ends the drag state, leaving the selection 18..37 with the caret at its
    // far end.
    EXPECT_FALSE(Editor->Selecting());
}

TEST_F(THexWidgetTest, ClickOnTheSelectionReleasesToACaret) {
    Core().SetCaret({12, false, false});
    // The caret at 12 and the selection 8..12 are set first, so the press inside the selection can
    // be checked not to move either.
    Core().SelectRange(8, 12);
    const QPoint point = CellPoint(Editor->Layout().CharCellOf(10));
    QTest::mousePress(View(*Editor), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_TRUE(Core().SelectionAvailable());
    EXPECT_EQ(Core().Caret().Position, 12);
    // Only the release collapses the selection, to a caret on byte 10 in the character field,
    // where the press was.
    QTest::mouseRelease(View(*Editor), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_FALSE(Core().SelectionAvailable());
    EXPECT_EQ(Core().Caret(), (THexCaret{10, true, false}));
}

TEST_F(THexWidgetTest, DoubleClickSelectsTheByteUnderThePointer) {
    const QPoint point = CellPoint(Editor->Layout().HexCellOf(33));
    // A double click selects just the one byte, so low, high and caret all equal 33.
    QTest::mouseDClick(View(*Editor), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(Core().SelectionLow(), 33);
    EXPECT_EQ(Core().SelectionHigh(), 33);
    EXPECT_EQ(Core().Caret().Position, 33);
}

TEST_F(THexWidgetTest, InsertModeClicksInTheRightHalfMeanTheNextGap) {
    Core().SetInsertMode(true);
    const THexLayout& layout = Editor->Layout();
    const QRect high = Editor->CellRect(layout.HexCellOf(4));
    // The point right - 1 lies in the right half of byte 4's first hex digit; in insert mode that
    // means the gap after it, i.e. {4, false, true}, not byte 5.
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier,
                      QPoint(high.right() - 1, high.center().y()));
    EXPECT_EQ(Core().Caret(), (THexCaret{4, false, true}));
    // LastCol on row 2 is byte 15's character cell; its right half in insert mode is the gap at
    // byte 16 in the character field.
    const QRect last = Editor->CellRect({layout.LastCol(), 2});
    QTest::mouseClick(View(*Editor), Qt::LeftButton, Qt::NoModifier,
                      QPoint(last.right() - 1, last.center().y()));
    EXPECT_EQ(Core().Caret(), (THexCaret{16, true, false}));
}

TEST_F(THexWidgetTest, PointerIsAnArrowOverTheSelectionAndTheGutter) {
    // Byte 2 lies inside the selection 0..3 and byte 20 outside it, and column 0 is the gutter.
    Core().SelectRange(0, 3);
    QTest::mouseMove(View(*Editor), CellPoint(Editor->Layout().HexCellOf(2)));
    EXPECT_EQ(View(*Editor)->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(View(*Editor), CellPoint(Editor->Layout().HexCellOf(20)));
    EXPECT_EQ(View(*Editor)->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(View(*Editor), CellPoint({0, 4}));
    EXPECT_EQ(View(*Editor)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(THexWidgetTest, RightClickInTheGutterShowsTheOffsetMenu) {
    QMenu menu;
    menu.addAction("Offsets");
    Editor->SetOffsetPopupMenu(&menu);
    const QPoint data = CellPoint(Editor->Layout().HexCellOf(20));
    // A context menu over the data leaves the offset menu hidden; only one over the gutter, column
    // 0, pops it up.
    QContextMenuEvent inData(QContextMenuEvent::Mouse, data, View(*Editor)->mapToGlobal(data));
    QCoreApplication::sendEvent(View(*Editor), &inData);
    EXPECT_FALSE(menu.isVisible());
    const QPoint gutter = CellPoint({0, 3});
    QContextMenuEvent inGutter(QContextMenuEvent::Mouse, gutter, View(*Editor)->mapToGlobal(gutter));
    QCoreApplication::sendEvent(View(*Editor), &inGutter);
    EXPECT_TRUE(menu.isVisible());
    // The local menu is hidden before it is destroyed, so no popup stays open past the test.
    menu.hide();
}
