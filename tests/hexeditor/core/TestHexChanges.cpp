// The changes that record history: what they do to data, marks, caret and selection, and the
// permission check that refuses them.
#include "HexTestSupport.h"

namespace {

// The message that every refused change in the permission table has to raise.
const std::string Refused = "Cannot update undo storage";

TEST(HexChanges, ChangeByteRecordsWritesAndMarks) {
    THexFixture f(8);
    // The arguments are old value, new value and position. Equal values record no history entry
    // and leave the data unmodified.
    f.Editor.ChangeByte(5, 5, 5); // unchanged value: nothing at all
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 0);
    f.Editor.ChangeByte(5, 0xA5, 5);
    EXPECT_EQ(f.Editor.GetByte(5), 0xA5);
    EXPECT_TRUE(f.Editor.HasChangeMark(5));
    EXPECT_TRUE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Change byte(s)");
    // OnChange fires once, for the one real change.
    EXPECT_EQ(f.ChangeCalls, 1);
    // Position 8 is one past the last of the 8 bytes. The refused call adds no history entry, so
    // the count stays at 1.
    ExpectHexError([&] { f.Editor.ChangeByte(0, 1, 8); }, "Data position/length out of data bounds");
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 1);
}

TEST(HexChanges, ChangeWordMarksOnlyTheBytesThatDiffer) {
    THexFixture f(8);
    // The word is taken low byte first: 0x0302 is the bytes 02 03 at position 2, so only byte 2
    // turns into 0x42 and gets a mark.
    f.Editor.ChangeWord(0x0302, 0x0342, 2); // low byte changes, high byte stays
    EXPECT_EQ(f.Editor.GetByte(2), 0x42);
    EXPECT_EQ(f.Editor.GetByte(3), 0x03);
    EXPECT_TRUE(f.Editor.HasChangeMark(2));
    EXPECT_FALSE(f.Editor.HasChangeMark(3));
    // At position 7 a two-byte word would reach byte 8, which lies past the 8-byte data.
    ExpectHexError([&] { f.Editor.ChangeWord(0, 1, 7); }, "Data position/length out of data bounds");
}

TEST(HexChanges, InsertSelectsTheNewBytesAndDropsLaterMarks) {
    THexFixture f(8);
    f.Editor.ChangeByte(1, 0xF1, 1);
    f.Editor.ChangeByte(6, 0xF6, 6);
    const uint8_t bytes[3] = {0xA, 0xB, 0xC};
    // Three bytes go in before old byte 4. Because the last argument is true, they are selected
    // (4..6) and the caret ends on the last new byte.
    f.Editor.InsertBytes(bytes, 3, 4, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 0xF1, 2, 3, 0xA, 0xB, 0xC, 4, 5, 0xF6, 7}));
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{4, 4, 6}));
    EXPECT_EQ(f.Editor.CaretPosition(), 6);
    EXPECT_TRUE(f.Editor.HasChangeMark(1));
    // The mark that was on byte 6 would have moved to 9 after the insert, but it is gone. The mark
    // before the insert point, on byte 1, stays.
    EXPECT_FALSE(f.Editor.HasChangeMark(9));
    // Position 12 is beyond the 11 bytes now held.
    ExpectHexError([&] { f.Editor.InsertBytes(bytes, 3, 12, false); },
                   "Data position/length out of data bounds");
    // Duplicating a range of the data itself.
    f.Editor.InsertBytes(f.Editor.Data(), 4, 0, false);
    // Bytes 0..3 are copied from the editor's own buffer to position 0, so the data starts again
    // with 0, 0xF1.
    EXPECT_EQ(f.Bytes()[4], 0);
    EXPECT_EQ(f.Bytes()[5], 0xF1);
}

TEST(HexChanges, SourcesInsideTheDataItselfSurviveTheDataGrowing) {
    THexFixture f(6);
    // The source points into the very buffer that is being enlarged. The whole original six bytes
    // must still arrive as the copy.
    f.Editor.AppendBytes(f.Editor.Data(), f.Editor.DataLength(), false);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
    f.Editor.SelectRange(0, 1);
    // The two selected bytes are replaced by the five bytes found at old offset 2 (2,3,4,5,0),
    // which grows the data from 12 to 15 bytes.
    f.Editor.ReplaceSelectionWith(f.Editor.Data() + 2, 5, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{2, 3, 4, 5, 0, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}));
}

TEST(HexChanges, AppendSelectsAndPutsTheCaretOnTheFirstNewByte) {
    THexFixture f(4);
    const uint8_t bytes[2] = {0xEE, 0xFF};
    // A null source, and then a zero count, each append nothing and record no history.
    f.Editor.AppendBytes(nullptr, 2, true);
    f.Editor.AppendBytes(bytes, 0, true);
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 0);
    f.Editor.AppendBytes(bytes, 2, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 0xEE, 0xFF}));
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{4, 4, 5}));
    // The caret sits on the first new byte, 4, while the selection runs on to 5.
    EXPECT_EQ(f.Editor.CaretPosition(), 4);
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Append buffer");
}

TEST(HexChanges, ReplaceSelection) {
    const uint8_t source[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    // Low and High form the selected range and Count is how many bytes of source are offered.
    // Expected and Selection give the state after the replace; an empty Selection means nothing is
    // selected.
    struct TCase {
        const char* Name;
        bool Fixed;
        int Low, High, Count;
        std::vector<uint8_t> Expected;
        THexSelection Selection;
    } cases[] = {
        {"longer", false, 2, 3, 4, {0, 1, 0xA0, 0xA1, 0xA2, 0xA3, 4, 5, 6, 7}, {2, 2, 5}},
        {"shorter", false, 2, 5, 1, {0, 1, 0xA0, 6, 7}, {2, 2, 2}},
        {"fixed, longer is cut", true, 2, 3, 4, {0, 1, 0xA0, 0xA1, 4, 5, 6, 7}, {2, 2, 3}},
        {"fixed, shorter overwrites part", true, 2, 5, 1, {0, 1, 0xA0, 3, 4, 5, 6, 7}, {2, 2, 2}},
        {"empty source removes", false, 2, 5, 0, {0, 1, 6, 7}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THexFixture f(8);
        // With a fixed length, a longer source is cut to the selection size (2 of the 4 bytes are
        // used). A shorter source overwrites only its own length, and the rest of the selection
        // stays as it was.
        f.Editor.SetNoSizeChange(c.Fixed);
        f.Editor.SelectRange(c.Low, c.High);
        // The description passed here is the one that history records.
        f.Editor.ReplaceSelectionWith(source, c.Count, true, "Paste from clipboard");
        EXPECT_EQ(f.Bytes(), c.Expected);
        EXPECT_EQ(f.Editor.Selection(), c.Selection);
        EXPECT_EQ(f.Editor.UndoStorage().Description(), "Paste from clipboard");
    }
}

TEST(HexChanges, ReplaceWithoutSelectionInsertsAtTheCaretCell) {
    THexFixture f(4);
    const uint8_t source[2] = {0xA0, 0xA1};
    f.Editor.MoveCaretTo(1);
    f.Editor.ReplaceSelectionWith(source, 2, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 0xA0, 0xA1, 1, 2, 3}));
    // On the end cell of insert mode the bytes go after the last byte.
    f.Editor.SetInsertMode(true);
    f.Editor.ClearSelection();
    // Position 6 is one past the last of the six bytes.
    f.Editor.SetCaret({6, false, false});
    f.Editor.ReplaceSelectionWith(source, 2, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 0xA0, 0xA1, 1, 2, 3, 0xA0, 0xA1}));
}

TEST(HexChanges, DeleteSelectedBytesPlacesTheCaret) {
    struct TCase {
        bool Insert;
        int Low, High; // -1: no selection, the byte under the caret goes
        int Caret;
        // Length is the expected data length after the delete, and ExpectedCaret the expected
        // caret position.
        int Length, ExpectedCaret;
    } cases[] = {
        {false, 2, 4, 4, 7, 2},   {false, 7, 9, 9, 7, 6}, {true, 7, 9, 9, 7, 7},
        {false, -1, -1, 3, 9, 3}, {false, 0, 9, 0, 0, 0},
    };
    // Deleting 2..4 leaves the caret at 2. Deleting 7..9 at the end puts the caret on the new last
    // byte, 6, in overwrite mode, but on the end cell, 7, in insert mode. With no selection, one
    // byte goes at caret 3. Deleting everything leaves 0.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Low << ".." << c.High << " insert " << c.Insert);
        THexFixture f(10);
        f.Editor.SetInsertMode(c.Insert);
        f.Editor.MoveCaretTo(c.Caret);
        if (c.Low >= 0)
            f.Editor.SelectRange(c.Low, c.High);
        f.Editor.DeleteSelectedBytes();
        EXPECT_EQ(f.Editor.DataLength(), c.Length);
        EXPECT_EQ(f.Editor.Caret().Position, c.ExpectedCaret);
        // Every case ends with nothing selected.
        EXPECT_FALSE(f.Editor.SelectionAvailable());
        EXPECT_EQ(f.Editor.UndoStorage().Description(), "Remove data");
    }
}

TEST(HexChanges, PermissionCheckRefusesAndChangesNothing) {
    const uint8_t bytes[2] = {1, 2};
    struct TCase {
        const char* Name;
        int Length;
        bool Fixed;
        std::function<void(THexEditorCore&)> Change;
        bool Allowed;
    } cases[] = {
        {"change on empty", 0, false, [](THexEditorCore& e) { e.ChangeByte(0, 1, 0); }, false},
        {"delete on empty", 0, false, [](THexEditorCore& e) { e.DeleteSelectedBytes(); }, false},
        {"insert on empty", 0, false, [&](THexEditorCore& e) { e.InsertBytes(bytes, 2, 0, false); }, true},
        {"append on empty", 0, false, [&](THexEditorCore& e) { e.AppendBytes(bytes, 2, false); }, true},
        {"fixed: change", 8, true, [](THexEditorCore& e) { e.ChangeByte(0, 9, 0); }, true},
        {"fixed: insert", 8, true, [&](THexEditorCore& e) { e.InsertBytes(bytes, 2, 0, false); }, false},
        {"fixed: append", 8, true, [&](THexEditorCore& e) { e.AppendBytes(bytes, 2, false); }, false},
        {"fixed: delete", 8, true, [](THexEditorCore& e) { e.DeleteBytes(1, 2); }, false},
        {"fixed: replace same length", 8, true,
         [&](THexEditorCore& e) {
             // Two selected bytes replaced by two bytes keep the length at 8, so a fixed length
             // allows it.
             e.SelectRange(0, 1);
             e.ReplaceSelectionWith(bytes, 2, false);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THexFixture f(c.Length);
        f.Editor.SetNoSizeChange(c.Fixed);
        // An allowed change must set DataModified. A refused one must throw Refused and leave the
        // bytes, the modified flag and the history untouched.
        if (c.Allowed) {
            EXPECT_NO_THROW(c.Change(f.Editor));
            EXPECT_TRUE(f.Editor.DataModified());
        } else {
            const auto before = f.Bytes();
            ExpectHexError([&] { c.Change(f.Editor); }, Refused);
            EXPECT_EQ(f.Bytes(), before);
            EXPECT_FALSE(f.Editor.DataModified());
            EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 0);
        }
    }
}

} // namespace
