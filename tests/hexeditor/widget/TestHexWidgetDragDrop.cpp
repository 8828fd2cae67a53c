// Dragging the selection inside the editor and dropping data from elsewhere (offscreen platform). The
// system's drag loop is replaced by a hook that plays the target: it sends the drag and drop events a
// drop at a given cell would bring.
#include "HexWidgetFixture.h"
#include "THexDragDrop.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Runs drag and drop through Qt drag events sent straight to the viewport, with
// THexDragDrop::DragLoop swapped for a lambda that answers as the drop target. SetUp turns OLE
// drag and drop on, and TearDown clears the hook so a lambda holding this fixture never outlives
// it. DragSelection selects a range, installs a hook that records the offered actions and calls
// DropAt on the target cell, then presses and drags the mouse to start the drag. DropAt sends
// enter, move and drop in that order, noting the drop marker after the move. AllBytes and Iota
// compare the whole store with its starting bytes 0..63.
class THexDragDropTest : public THexWidgetTest {
protected:
    void SetUp() override {
        THexWidgetTest::SetUp();
        // Each test starts with drops allowed, so the tests that turn it off can show that
        // StartDrag and drops are then refused.
        Editor->SetOleDragDrop(true);
    }
    void TearDown() override {
        // The hooks capture the fixture by reference, so a hook left installed would call into a
        // destroyed fixture in the next test.
        THexDragDrop::DragLoop = nullptr;
        THexWidgetTest::TearDown();
    }

    // Sends enter, move and drop at `point`; the action the drop took (IgnoreAction when refused).
    Qt::DropAction DropAt(const QPoint& point, const QMimeData& data, Qt::DropActions allowed,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QDragEnterEvent enter(point, allowed, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(Editor->viewport(), &enter);
        QDragMoveEvent move(point, allowed, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(Editor->viewport(), &move);
        // Read between move and drop, because the drop clears the marker back to -1.
        MarkerSeen = Editor->DropMarkerPosition();
        // A refusal while moving ends the exchange without a drop, as a real target would.
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(point, allowed, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(Editor->viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Selects [low, high], presses on the selection and drags it to the hex cell of `target`.
    void DragSelection(int low, int high, int target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Core().SelectRange(low, high);
        ProcessEvents();
        const QPoint to = CellPoint(Editor->Layout().HexCellOf(target));
        // Runs inside StartDrag, so the whole drop finishes before the mouse release below.
        THexDragDrop::DragLoop = [&, to, modifiers](QDrag& drag, Qt::DropActions allowed) {
            LoopAllowed = allowed;
            return DropAt(to, *drag.mimeData(), allowed, modifiers);
        };
        const QPoint from = CellPoint(Editor->Layout().HexCellOf(low));
        QTest::mousePress(Editor->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // Moving 30 pixels with the button held turns the press into a drag instead of a click.
        QTest::mouseMove(Editor->viewport(), from + QPoint(30, 0));
        QTest::mouseRelease(Editor->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 0));
        ProcessEvents();
    }

    [[nodiscard]] std::vector<uint8_t> AllBytes() {
        return {Core().Data(), Core().Data() + Core().DataLength()};
    }
    [[nodiscard]] static std::vector<uint8_t> Iota(int length) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // Values start at 0, so Iota(64) matches the fixture's starting bytes.
        std::iota(bytes.begin(), bytes.end(), uint8_t{0});
        return bytes;
    }

    // Set only once a hook runs.
    Qt::DropActions LoopAllowed;
    // -1 until a move has shown a marker.
    int MarkerSeen = -1;
};

} // namespace

TEST_F(THexDragDropTest, DragInsideMovesAndUndoesInOneStep) {
    // Bytes 2..4 leave first, so the drop at cell 10 lands at 10 - 3 = 7.
    DragSelection(2, 4, 10);
    std::vector<uint8_t> expected = Iota(64);
    expected.erase(expected.begin() + 2, expected.begin() + 5);
    expected.insert(expected.begin() + 7, {2, 3, 4});
    EXPECT_EQ(AllBytes(), expected);
    EXPECT_EQ(LoopAllowed, Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(MarkerSeen, 10);
    EXPECT_EQ(Editor->DropMarkerPosition(), -1);
    EXPECT_EQ(Core().UndoStorage().Description(), "Data moved");
    EXPECT_TRUE(InputErrors.empty());

    // The removal and the insertion undo together, leaving nothing further to undo.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(AllBytes(), Iota(64));
    EXPECT_FALSE(Core().UndoAvailable());
}

TEST_F(THexDragDropTest, DragInsideWithCtrlCopies) {
    // Ctrl keeps the source, so 2 and 3 go in at 20 and the length grows to 66.
    DragSelection(2, 3, 20, Qt::ControlModifier);
    std::vector<uint8_t> expected = Iota(64);
    expected.insert(expected.begin() + 20, {2, 3});
    EXPECT_EQ(AllBytes(), expected);
    EXPECT_EQ(Core().UndoStorage().Description(), "Data dropped");
}

TEST_F(THexDragDropTest, DragOutOfAReadOnlyViewOnlyCopies) {
    // A read-only view offers only copying and refuses drops onto itself.
    Core().SetReadOnlyView(true);
    Qt::DropAction taken = Qt::MoveAction;
    Core().SelectRange(2, 3);
    THexDragDrop::DragLoop = [&](QDrag& drag, Qt::DropActions allowed) {
        LoopAllowed = allowed;
        // The view refuses drops onto itself.
        taken = DropAt(CellPoint(Editor->Layout().HexCellOf(10)), *drag.mimeData(), allowed);
        return taken;
    };
    // StartDrag reports a started drag even when the target refuses the drop.
    EXPECT_TRUE(Editor->DragDrop().StartDrag());
    EXPECT_EQ(LoopAllowed, Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(taken, Qt::IgnoreAction);
    EXPECT_EQ(AllBytes(), Iota(64));
}

TEST_F(THexDragDropTest, MoveToAnotherProgramRemovesTheSelection) {
    Core().SelectRange(0, 9);
    // The hook plays another program that took a move, so the editor removes bytes 0..9: 64 - 10 =
    // 54 remain and byte 10 becomes byte 0.
    THexDragDrop::DragLoop = [](QDrag&, Qt::DropActions) { return Qt::MoveAction; };
    EXPECT_TRUE(Editor->DragDrop().StartDrag());
    EXPECT_EQ(Core().DataLength(), 54);
    EXPECT_EQ(Core().GetByte(0), 10);

    // With OLE drag and drop off, no drag starts.
    Editor->SetOleDragDrop(false);
    Core().SelectRange(0, 1);
    EXPECT_FALSE(Editor->DragDrop().StartDrag());
}

TEST_F(THexDragDropTest, ForeignDropCopiesOrWithShiftMovesAndKeepsAFixedLength) {
    QMimeData text;
    text.setText("xy");
    const QPoint at = CellPoint(Editor->Layout().HexCellOf(5));
    // Without modifiers the drop copies and inserts "xy" at 5, making 66 bytes.
    EXPECT_EQ(DropAt(at, text, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(Core().DataLength(), 66);
    EXPECT_EQ(Core().GetByte(5), 'x');
    // Shift turns the same drop into a move.
    EXPECT_EQ(DropAt(at, text, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier), Qt::MoveAction);

    Fill(64);
    Core().SetNoSizeChange(true);
    // With a fixed length, the two bytes dropped at 63 are written at 62 and 63 so they fit, and
    // nothing is inserted.
    EXPECT_EQ(DropAt(CellPoint(Editor->Layout().HexCellOf(63)), text, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(Core().DataLength(), 64);
    EXPECT_EQ(Core().GetByte(62), 'x');
    EXPECT_EQ(Core().GetByte(63), 'y');
}

TEST_F(THexDragDropTest, DropsThatCannotBeTakenAreRefusedOrReported) {
    QMimeData unknown;
    unknown.setData("x-unknown/format", "abc");
    const QPoint at = CellPoint(Editor->Layout().HexCellOf(5));
    // A format the editor cannot read is refused at the move.
    EXPECT_EQ(DropAt(at, unknown, Qt::CopyAction), Qt::IgnoreAction);

    QMimeData big;
    big.setData("application/octet-stream", QByteArray(65, 'z'));
    Core().SetNoSizeChange(true);
    // 65 bytes cannot fit a fixed 64-byte store: the drop is refused, reported once and leaves no
    // marker and no change.
    EXPECT_EQ(DropAt(at, big, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(InputErrors, (std::vector<std::string>{"Data position/length out of data bounds"}));
    EXPECT_EQ(Editor->DropMarkerPosition(), -1);
    EXPECT_EQ(AllBytes(), Iota(64));

    Editor->SetOleDragDrop(false);
    QMimeData text;
    text.setText("q");
    // Without OLE drag and drop even plain text is refused.
    EXPECT_EQ(DropAt(at, text, Qt::CopyAction), Qt::IgnoreAction);
}
