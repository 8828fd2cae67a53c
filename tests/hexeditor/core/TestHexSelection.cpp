// Caret, selection, go-to, insert mode and bookmarks.
#include "HexTestSupport.h"

namespace {

TEST(HexSelection, MoveCaretAndExtendSelectionCheckTheirPositions) {
    THexFixture f(10);
    ExpectHexError([&] { f.Editor.MoveCaretTo(10); }, "Invalid selection start");
    ExpectHexError([&] { f.Editor.MoveCaretTo(-1); }, "Invalid selection start");
    ExpectHexError([&] { f.Editor.ExtendSelectionTo(10); }, "Invalid selection end");
    ExpectHexError([&] { f.Editor.ExtendSelectionTo(-2); }, "Invalid selection end");

    f.Editor.MoveCaretTo(7);
    f.Editor.ExtendSelectionTo(2);
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{7, 2, 7}));
    EXPECT_EQ(f.Editor.SelectionStart(), 7);
    EXPECT_EQ(f.Editor.SelectionEnd(), 2);
    EXPECT_EQ(f.Editor.CaretPosition(), 7); // the caret does not move
    f.Editor.ExtendSelectionTo(-1);
    EXPECT_FALSE(f.Editor.SelectionAvailable());
    EXPECT_EQ(f.Editor.SelectionLength(), 0);
    EXPECT_EQ(f.Editor.SelectionStart(), 7);
    EXPECT_EQ(f.Editor.SelectionEnd(), 7);
}

TEST(HexSelection, SelectRangeRoundsToUnits) {
    struct TCase {
        int Unit, A, B, Length;
        THexSelection Expected;
    } cases[] = {
        {1, 3, 6, 100, {3, 3, 6}},  {2, 3, 6, 100, {2, 2, 7}},
        {4, 9, 1, 100, {8, 0, 11}}, {8, 3, 97, 100, {0, 0, 99}}, // the upper end is cut at the last byte
        {2, 5, 5, 100, {4, 4, 5}},  {1, -5, 500, 100, {0, 0, 99}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Unit << ": " << c.A << ".." << c.B);
        THexFixture f(c.Length);
        f.Editor.SetBytesPerUnit(c.Unit);
        f.Editor.SelectRange(c.A, c.B);
        EXPECT_EQ(f.Editor.Selection(), c.Expected);
    }
}

TEST(HexSelection, BytesPerUnitIsCheckedAndClearsAnUnevenSelection) {
    THexFixture f(16);
    ExpectHexError([&] { f.Editor.SetBytesPerUnit(3); }, "Invalid bytes per unit value 3, allowed: 1,2,4,8");
    f.Editor.SelectRange(1, 3);
    f.Editor.SetBytesPerUnit(2);
    EXPECT_FALSE(f.Editor.SelectionAvailable());
    f.Editor.SetUnicodeChars(true);
    EXPECT_EQ(f.Editor.BytesPerUnit(), 2);
    ExpectHexError([&] { f.Editor.SetBytesPerUnit(4); }, "BytesPerUnit must be set to 2 in unicode mode");
    ExpectHexError([&] { f.Editor.SetTranslation(THexTranslationKind::tkMac); },
                   "Translations cannot be used in unicode mode");
    f.Editor.SetUnicodeChars(false);
    EXPECT_EQ(f.Editor.BytesPerUnit(), 1);

    THexFixture odd(15);
    ExpectHexError([&] { odd.Editor.SetUnicodeChars(true); }, "Cannot use unicode mode with odd-sized files");
    odd.Fill(16);
    odd.Editor.SetBytesPerRow(15);
    ExpectHexError([&] { odd.Editor.SetUnicodeChars(true); }, "Invalid bytes per line argument");
    ExpectHexError([&] { odd.Editor.SetBytesPerRow(257); }, "Invalid bytes per line argument");
}

TEST(HexSelection, GotoOffsetClampsToTheData) {
    struct TCase {
        int Offset, Origin, Caret, Expected;
    } cases[] = {
        {-5, 2, 0, 94}, {500, 0, 0, 99}, {-500, 0, 0, 0}, {10, 1, 50, 60},         {-10, 1, 50, 40},
        {0, 2, 0, 99},  {3, 7, 50, 53},  {-1, 0, 0, 0},   {0x7FFFFFFF, 1, 50, 99}, {-0x7FFFFFFF, 2, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Offset << " from " << c.Origin);
        THexFixture f(100);
        f.Editor.MoveCaretTo(c.Caret);
        f.Editor.SelectRange(1, 2);
        EXPECT_EQ(f.Editor.GotoOffset(c.Offset, c.Origin), c.Expected);
        EXPECT_EQ(f.Editor.CaretPosition(), c.Expected);
        EXPECT_FALSE(f.Editor.SelectionAvailable());
    }
    THexFixture empty(0);
    EXPECT_EQ(empty.Editor.GotoOffset(5, 0), -1);
    EXPECT_EQ(empty.Posts, 0);
}

TEST(HexSelection, SelectAllPutsTheCaretOnTheLastCell) {
    THexFixture f(20);
    f.Editor.SelectAll();
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{0, 0, 19}));
    EXPECT_EQ(f.Editor.Caret().Position, 19);
    f.Editor.SetInsertMode(true);
    f.Editor.SelectAll();
    EXPECT_EQ(f.Editor.Caret().Position, 20);
    EXPECT_EQ(f.Editor.CaretPosition(), 19);

    THexFixture empty(0);
    empty.Editor.SelectAll();
    EXPECT_FALSE(empty.Editor.SelectionAvailable());
}

TEST(HexSelection, InsertModeFollowsItsConditions) {
    THexFixture f(32);
    f.Editor.SetInsertMode(true);
    EXPECT_TRUE(f.Editor.InsertMode());
    EXPECT_EQ(f.Editor.DataRowCount(), 3); // the end cell starts a new row
    f.Editor.SetCaret({32, false, false});
    EXPECT_EQ(f.Editor.Caret().Position, 32);
    f.Editor.SetInsertMode(false);
    EXPECT_EQ(f.Editor.DataRowCount(), 2);
    EXPECT_EQ(f.Editor.Caret().Position, 31); // off the end cell

    f.Editor.SetNoSizeChange(true);
    f.Editor.SetInsertMode(true);
    EXPECT_FALSE(f.Editor.InsertMode());
    f.Editor.SetNoSizeChange(false);
    f.Editor.SetReadOnlyView(true);
    f.Editor.SetInsertMode(true);
    EXPECT_FALSE(f.Editor.InsertMode());
    f.Editor.SetReadOnlyView(false);
    f.Editor.SetInsertMode(true);
    f.Editor.SetAllowInsertMode(false);
    EXPECT_FALSE(f.Editor.InsertMode());
    f.Editor.SetAllowInsertMode(true);
    EXPECT_FALSE(f.Editor.InsertMode()); // switched off, not only hidden
}

TEST(HexSelection, ChangingInsertModeEmptiesTheChangeMarks) {
    THexFixture f(8);
    f.Editor.ChangeByte(f.Editor.GetByte(1), 0x99, 1);
    ASSERT_TRUE(f.Editor.HasChangeMark(1));
    f.Editor.SetInsertMode(true);
    EXPECT_FALSE(f.Editor.HasChangeMark(1));
    f.Editor.ChangeByte(f.Editor.GetByte(2), 0x98, 2);
    EXPECT_FALSE(f.Editor.HasChangeMark(2)); // insert mode typing marks nothing
}

TEST(HexSelection, CaretCellsAreCutToTheData) {
    THexFixture f(10);
    f.Editor.SetCaret({50, true, true});
    EXPECT_EQ(f.Editor.Caret(), (THexCaret{9, true, false}));
    f.Editor.SetCaret({4, false, true});
    EXPECT_EQ(f.Editor.Caret(), (THexCaret{4, false, true}));
    THexFixture empty(0);
    empty.Editor.SetCaret({3, false, true});
    EXPECT_EQ(empty.Editor.Caret(), (THexCaret{0, false, false}));
}

TEST(HexSelection, BookmarksToggleGoAndFollowTheData) {
    THexFixture f(0x100);
    int changes = 0;
    f.Editor.OnBookmarkChanged = [&](THexEditorCore&) { ++changes; };
    f.Editor.ToggleBookmark(3, 0x40, false);
    f.Editor.MoveCaretTo(0x10);
    f.Editor.GotoBookmark(3);
    EXPECT_EQ(f.Editor.CaretPosition(), 0x40);
    f.Editor.ToggleBookmark(3, 0x40, false);
    EXPECT_EQ(f.Editor.Bookmark(3).Position, -1);
    ExpectHexError([&] { (void)f.Editor.Bookmark(10); }, "Invalid bookmark index");

    f.Editor.ToggleBookmark(1, 0x20, true);
    f.Editor.ToggleBookmark(2, 0x08, false);
    const uint8_t bytes[4] = {};
    f.Editor.InsertBytes(bytes, 4, 0x10, false);
    EXPECT_EQ(f.Editor.Bookmark(1).Position, 0x24);
    EXPECT_EQ(f.Editor.Bookmark(2).Position, 0x08);
    f.Editor.SelectRange(0x00, 0x03);
    f.Editor.DeleteSelectedBytes();
    EXPECT_EQ(f.Editor.Bookmark(1).Position, 0x20);
    EXPECT_EQ(f.Editor.Bookmark(2).Position, 0x04);
    f.Editor.SetDataLength(0x10);
    EXPECT_EQ(f.Editor.Bookmark(1).Position, -1); // beyond the data now
    EXPECT_EQ(f.Editor.Bookmark(2).Position, 0x04);
    EXPECT_GE(changes, 5);
}

} // namespace
