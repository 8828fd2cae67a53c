// The undo history: entries, budget, undo and redo of each kind, lock, groups.
#include "HexTestSupport.h"
#include "THexUndoStorage.h"

namespace {

TEST(HexUndo, BudgetOfOneKeepsOnlyTheNewestEntry) {
    THexFixture f(16);
    f.Editor.SetMaxUndo(1);
    f.Editor.ChangeByte(1, 0x11, 1);
    f.Editor.ChangeByte(2, 0x22, 2);
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 1);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.GetByte(2), 2);
    EXPECT_EQ(f.Editor.GetByte(1), 0x11);
    EXPECT_FALSE(f.Editor.UndoAvailable());
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.GetByte(1), 0x11);
}

TEST(HexUndo, LargeBudgetUndoesEverythingInReverseOrder) {
    THexFixture f(16);
    const auto original = f.Bytes();
    const uint8_t bytes[3] = {7, 7, 7};
    f.Editor.ChangeByte(1, 0x11, 1);
    f.Editor.InsertBytes(bytes, 3, 5, true);
    f.Editor.SelectRange(0, 2);
    f.Editor.DeleteSelectedBytes();
    f.Editor.SetDataLength(40);
    f.Editor.SetDataLength(4);
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 5);
    while (f.Editor.UndoAvailable())
        f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), original);
    EXPECT_FALSE(f.Editor.DataModified());
}

TEST(HexUndo, BudgetTrimsTheOldestEntries) {
    THexFixture f(64);
    f.Editor.SetMaxUndo(200);
    for (int i = 0; i < 20; ++i)
        f.Editor.ChangeByte(f.Editor.GetByte(i), 0xF0, i);
    const auto& undo = f.Editor.UndoStorage();
    EXPECT_LT(undo.EntryCount(), 20);
    EXPECT_GT(undo.EntryCount(), 1);
    EXPECT_LE(undo.StreamSize(), 200u + 64u);
    const int kept = undo.EntryCount();
    for (int i = 0; i < kept; ++i)
        f.Editor.UndoLast();
    // The newest changes are undone, the oldest stay.
    EXPECT_EQ(f.Editor.GetByte(19), 19);
    EXPECT_EQ(f.Editor.GetByte(0), 0xF0);
}

TEST(HexUndo, GrowingIsUndoneByCuttingAndRedoneWithTheSameBytes) {
    THexFixture f(8);
    f.Editor.SetGrowthFillByte(0xC3);
    f.Editor.SetDataLength(16);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.DataLength(), 8);
    ASSERT_TRUE(f.Editor.RedoAvailable());
    f.Editor.SetGrowthFillByte(0);
    f.Editor.RedoLast();
    ASSERT_EQ(f.Editor.DataLength(), 16);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(f.Editor.GetByte(i), 0xC3);
    EXPECT_TRUE(f.Editor.UndoAvailable()); // the entry is back and can be undone again
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.DataLength(), 8);
}

TEST(HexUndo, RemovalIsUndoneWithCaretAndSelectionOfThatMoment) {
    THexFixture f(32);
    f.Editor.MoveCaretTo(12);
    f.Editor.SelectRange(10, 12);
    f.Editor.DeleteSelectedBytes();
    EXPECT_EQ(f.Editor.GetByte(10), 13);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.DataLength(), 32);
    EXPECT_EQ(f.Editor.GetByte(10), 10);
    EXPECT_EQ(f.Editor.GetByte(12), 12);
    EXPECT_EQ(f.Editor.CaretPosition(), 12);
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{10, 10, 12}));
    f.Editor.RedoLast();
    EXPECT_EQ(f.Editor.DataLength(), 29);
    EXPECT_EQ(f.Editor.GetByte(10), 13);
}

TEST(HexUndo, ModifiedFlagAndMarksAreRestored) {
    THexFixture f(8);
    f.Editor.ChangeByte(3, 0x33, 3);
    EXPECT_TRUE(f.Editor.DataModified());
    f.Editor.UndoLast();
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_FALSE(f.Editor.HasChangeMark(3));
    f.Editor.RedoLast();
    EXPECT_TRUE(f.Editor.DataModified());
    EXPECT_TRUE(f.Editor.HasChangeMark(3));
    EXPECT_EQ(f.Editor.GetByte(3), 0x33);
}

TEST(HexUndo, ReplaceUndoAndRedo) {
    THexFixture f(8);
    const uint8_t bytes[4] = {0xA, 0xB, 0xC, 0xD};
    f.Editor.SelectRange(2, 3);
    f.Editor.ReplaceSelectionWith(bytes, 4, true);
    const auto replaced = f.Bytes();
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{2, 2, 3}));
    f.Editor.RedoLast();
    EXPECT_EQ(f.Bytes(), replaced);
}

TEST(HexUndo, LockedHistoryRecordsNothing) {
    THexFixture f(8);
    f.Editor.ChangeByte(0, 0x10, 0);
    f.Editor.LockHistory();
    f.Editor.ChangeByte(1, 0x11, 1);
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 1);
    EXPECT_FALSE(f.Editor.UndoAvailable());
    f.Editor.UndoLast(); // refused while locked; the history stays
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 1);
    f.Editor.UnlockHistory();
    f.Editor.UnlockHistory(); // not below zero
    EXPECT_EQ(f.Editor.UndoStorage().UpdateLock(), 0);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.GetByte(0), 0);
    EXPECT_EQ(f.Editor.GetByte(1), 0x11);
}

TEST(HexUndo, RedoOnlyDirectlyAfterUndo) {
    THexFixture f(8);
    f.Editor.ChangeByte(0, 0x10, 0);
    f.Editor.UndoLast();
    EXPECT_TRUE(f.Editor.RedoAvailable());
    f.Editor.ChangeByte(1, 0x11, 1);
    EXPECT_FALSE(f.Editor.RedoAvailable());
    f.Editor.RedoLast();
    EXPECT_EQ(f.Editor.GetByte(0), 0);
    f.Editor.SetReadOnlyView(true);
    EXPECT_FALSE(f.Editor.UndoAvailable());
}

TEST(HexUndo, GroupIsUndoneInOneStepEvenWithTheSmallestBudget) {
    THexFixture f(10);
    f.Editor.SetMaxUndo(1);
    const uint8_t moved[2] = {2, 3};
    // A move inside the editor: remove 2..3, insert them at 6.
    f.Editor.BeginChangeGroup();
    f.Editor.SelectRange(2, 3);
    f.Editor.DeleteSelectedBytes();
    f.Editor.InsertBytes(moved, 2, 6, true, "Data dropped");
    f.Editor.EndChangeGroup("Data moved");
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 4, 5, 6, 7, 2, 3, 8, 9}));
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Data moved");
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(f.Editor.UndoAvailable());
    // The whole move comes back in one redo, and can be undone again as one step.
    ASSERT_TRUE(f.Editor.RedoAvailable());
    EXPECT_EQ(f.Editor.UndoStorage().RedoDescription(), "Data moved");
    f.Editor.RedoLast();
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 4, 5, 6, 7, 2, 3, 8, 9}));
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Data moved");
    EXPECT_FALSE(f.Editor.RedoAvailable());
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(HexUndo, CursorMovementTakesTheCaretBack) {
    THexFixture f(16);
    f.Editor.RecordCursorMovement(5, 3);
    f.Editor.MoveCaretTo(12);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.Caret().Position, 5);
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{5, 5, 7}));
    f.Editor.RecordCursorMovement(9, 0);
    f.Editor.MoveCaretTo(1);
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.CaretPosition(), 9);
    EXPECT_FALSE(f.Editor.SelectionAvailable());
}

TEST(HexUndo, EntryThatNoLongerFitsTheDataIsRefusedSafely) {
    THexFixture f(16);
    f.Editor.ChangeByte(14, 0x44, 14);
    // Shrunk without history: the entry points past the end now.
    f.Editor.LockHistory();
    f.Editor.SetDataLength(4);
    f.Editor.UnlockHistory();
    ExpectHexError([&] { f.Editor.UndoLast(); }, "Data position/length out of data bounds");
    EXPECT_EQ(f.Editor.DataLength(), 4);
    EXPECT_FALSE(f.Editor.UndoAvailable());
}

} // namespace
