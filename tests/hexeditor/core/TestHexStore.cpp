// The data store: length, bounds, raw access, modified flag, document state and notifications.
#include "HexTestSupport.h"
#include "THexBusyCursor.h"

#include <filesystem>
#include <fstream>

namespace {

const std::string OutOfBounds = "Data position/length out of data bounds";

TEST(HexStore, FreshEditorIsAnEmptyUntitledDocumentOnceTheWindowExists) {
    THexEditorCoreEx editor;
    EXPECT_EQ(editor.DocumentName(), "---");
    editor.WindowCreated();
    EXPECT_EQ(editor.DocumentName(), "Untitled");
    EXPECT_TRUE(editor.DocumentReadOnly());
    EXPECT_FALSE(editor.DataModified());
    EXPECT_EQ(editor.DataLength(), 0);
    EXPECT_EQ(editor.MaxUndo(), 1048576);

    // The owner fills it; a later window creation must not wipe the buffer.
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(16);
    editor.WindowCreated();
    EXPECT_EQ(editor.DataLength(), 16);
}

TEST(HexStore, BoundsCheckTable) {
    THexFixture f(100);
    uint8_t buffer[8] = {};
    struct TCase {
        int Position;
        int Count;
        bool Valid;
    } cases[] = {
        {96, 4, true},  {97, 4, false}, {0, 0, true},           {100, 0, true}, {101, 0, false},
        {-1, 1, false}, {0, -1, false}, {0x7FFFFFFF, 8, false}, {99, 1, true},  {50, 0x7FFFFFFF, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Position << "," << c.Count);
        const int count = std::min(c.Count, 8);
        if (c.Valid) {
            EXPECT_NO_THROW(f.Editor.ReadRange(buffer, c.Position, count));
            EXPECT_NO_THROW(f.Editor.WriteRange(buffer, c.Position, count));
        } else {
            const auto before = f.Bytes();
            ExpectHexError([&] { f.Editor.ReadRange(buffer, c.Position, c.Count); }, OutOfBounds);
            ExpectHexError([&] { f.Editor.WriteRange(buffer, c.Position, c.Count); }, OutOfBounds);
            EXPECT_EQ(f.Bytes(), before);
        }
    }
    ExpectHexError([&] { (void)f.Editor.GetByte(-1); }, OutOfBounds);
    ExpectHexError([&] { (void)f.Editor.GetByte(100); }, OutOfBounds);
    ExpectHexError([&] { f.Editor.SetByte(100, 1); }, OutOfBounds);
}

TEST(HexStore, NewBufferIsAllFillBytesWithTheCaretOnTheFirstByte) {
    THexFixture f(64);
    f.Editor.MoveCaretTo(40);
    f.Editor.SetDataLength(0);
    f.Editor.SetGrowthFillByte(0xFF);
    f.Editor.SetDataLength(4096);
    ASSERT_EQ(f.Editor.DataLength(), 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(f.Editor.GetByte(i), 0xFF) << i;
    EXPECT_TRUE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.CaretPosition(), 0);
}

TEST(HexStore, SetDataLengthToTheSameLengthDoesNothingAtAll) {
    THexFixture f(20);
    f.Editor.SetDataLength(20);
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 0);
    EXPECT_EQ(f.Posts, 0);
}

TEST(HexStore, ShrinkingMovesTheCaret) {
    struct TCase {
        bool InsertMode;
        int NewLength;
        int Caret;
    } cases[] = {
        {false, 10, 9},                  // below the caret: the new last byte
        {true, 10, 10},                  // the end cell in insert mode
        {false, 0, 0},                   // emptied: the first cell
        {true, 0, 0},   {false, 30, 25}, // still inside: stays
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.InsertMode << " " << c.NewLength);
        THexFixture f(40);
        f.Editor.SetInsertMode(c.InsertMode);
        f.Editor.MoveCaretTo(25);
        f.Editor.SelectRange(20, 25);
        f.Editor.SetDataLength(c.NewLength);
        EXPECT_EQ(f.Editor.Caret().Position, c.Caret);
        EXPECT_LE(f.Editor.SelectionHigh(), std::max(c.NewLength - 1, -1));
    }
}

TEST(HexStore, FixedLengthRefusesResizingButAllowsEmptyingAndFillingEmpty) {
    THexFixture f(20);
    f.Editor.SetNoSizeChange(true);
    ExpectHexError([&] { f.Editor.SetDataLength(10); }, "Cannot change fixed filesize");
    EXPECT_EQ(f.Editor.DataLength(), 20);
    EXPECT_FALSE(f.Editor.DataModified());
    f.Editor.SetDataLength(0);
    EXPECT_EQ(f.Editor.DataLength(), 0);
    f.Editor.SetDataLength(8);
    EXPECT_EQ(f.Editor.DataLength(), 8);
    // The lift is only for the length change itself.
    f.Editor.SelectRange(0, 1);
    ExpectHexError([&] { f.Editor.DeleteSelectedBytes(); }, "Cannot update undo storage");
}

TEST(HexStore, SetByteNotifiesWithoutMarkingModified) {
    THexFixture f(16);
    f.Editor.SetByte(3, 0xAB);
    EXPECT_EQ(f.Editor.GetByte(3), 0xAB);
    EXPECT_EQ(f.ChangeCalls, 1);
    EXPECT_EQ(f.SelectionCalls, 0); // asynchronous
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_FALSE(f.Editor.HasChangeMark(3));
    f.Deliver();
    EXPECT_EQ(f.SelectionCalls, 1);
}

TEST(HexStore, ABurstOfChangesGivesOneSelectionNotification) {
    THexFixture f(16);
    for (int i = 0; i < 10; ++i)
        f.Editor.SetByte(i, 0x55);
    EXPECT_EQ(f.ChangeCalls, 10);
    EXPECT_EQ(f.Posts, 1);
    f.Deliver();
    f.Deliver();
    EXPECT_EQ(f.SelectionCalls, 1);
    // A new burst posts again.
    f.Editor.MoveCaretTo(5);
    f.Editor.SelectRange(2, 9);
    EXPECT_EQ(f.Posts, 2);
    f.Deliver();
    EXPECT_EQ(f.SelectionCalls, 2);
}

TEST(HexStore, NotificationsQueuedByTheHandlerAreDroppedAndAThrowingHandlerStillClears) {
    THexFixture f(16);
    f.Editor.OnSelectionChanged = [&](THexEditorCore& e) {
        ++f.SelectionCalls;
        e.MoveCaretTo(3);
    };
    f.Editor.SetByte(0, 1);
    f.Deliver();
    EXPECT_EQ(f.Editor.SelectionChangePending(), 0);
    f.Deliver();
    EXPECT_EQ(f.SelectionCalls, 1);

    f.Editor.OnSelectionChanged = [](THexEditorCore&) { throw EHexEditor("handler failed"); };
    f.Editor.SetByte(0, 2);
    EXPECT_THROW(f.Deliver(), EHexEditor);
    EXPECT_EQ(f.Editor.SelectionChangePending(), 0);
}

TEST(HexStore, WriteRangeOfTheProgramsEditorMarksModified) {
    THexFixture f(16);
    const uint8_t bytes[3] = {9, 8, 7};
    f.Editor.WriteRange(bytes, 13, 3);
    EXPECT_TRUE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.GetByte(15), 7);

    THexEditorCore plain;
    plain.SetDataLength(4);
    plain.SetDataModified(false);
    plain.WriteRange(bytes, 0, 3);
    EXPECT_FALSE(plain.DataModified());
}

TEST(HexStore, ClearingModifiedEmptiesMarksAndHistory) {
    THexFixture f(16);
    f.Editor.ChangeByte(f.Editor.GetByte(2), 0xEE, 2);
    EXPECT_TRUE(f.Editor.HasChangeMark(2));
    EXPECT_TRUE(f.Editor.UndoAvailable());
    f.Editor.UndoLast();
    EXPECT_TRUE(f.Editor.RedoAvailable());
    f.Editor.ChangeByte(f.Editor.GetByte(2), 0xEE, 2);
    f.Editor.SetDataModified(false);
    EXPECT_FALSE(f.Editor.HasChangeMark(2));
    EXPECT_FALSE(f.Editor.UndoAvailable());
    EXPECT_FALSE(f.Editor.RedoAvailable());
}

TEST(HexStore, CanSaveNeedsModifiedDataOrAnExistingFile) {
    THexFixture f(0);
    EXPECT_FALSE(f.Editor.CanSave());
    f.Editor.SetDataModified(true);
    EXPECT_FALSE(f.Editor.CanSave()); // empty, and "Untitled" does not exist
    const auto path = std::filesystem::temp_directory_path() / "hexcore_cansave.bin";
    std::ofstream(path) << "x";
    f.Editor.SetDocumentName(path.string());
    EXPECT_TRUE(f.Editor.CanSave());
    std::filesystem::remove(path);
    f.Fill(4);
    f.Editor.SetDataModified(true);
    EXPECT_TRUE(f.Editor.CanSave());
}

TEST(HexStore, ResetToEmptyForgetsEverything) {
    THexFixture f(16);
    f.Editor.ChangeByte(f.Editor.GetByte(1), 0x77, 1);
    f.Editor.SelectRange(2, 5);
    f.Editor.ToggleBookmark(1, 4, false);
    f.Editor.SetDocumentReadOnly(false);
    f.Editor.ResetToEmpty("");
    EXPECT_EQ(f.Editor.DataLength(), 0);
    EXPECT_EQ(f.Editor.DocumentName(), "Untitled");
    EXPECT_TRUE(f.Editor.DocumentReadOnly());
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_FALSE(f.Editor.SelectionAvailable());
    EXPECT_FALSE(f.Editor.UndoAvailable());
    EXPECT_EQ(f.Editor.Bookmark(1).Position, -1);
    EXPECT_EQ(f.Editor.Caret(), (THexCaret{0, false, false}));
    f.Editor.ResetToEmpty("a.bin");
    EXPECT_EQ(f.Editor.DocumentName(), "a.bin");
}

TEST(HexStore, OffsetTextComesFromTheHandlerWithoutRecursion) {
    THexFixture f(0x1000);
    EXPECT_EQ(f.Editor.OffsetText(0x10), "0x010"); // the default format: equal width, as wide as 0xFF0
    std::vector<bool> measuring;
    f.Editor.OnGetOffsetText = [&](THexEditorCore& e, int64_t number, std::string& text) {
        measuring.push_back(e.MeasuringOffset());
        // A handler that asks for the offset text again gets the format's text, not itself.
        text =
            FormatDigits(static_cast<uint32_t>(number), 16, 8) + "/" + e.OffsetText(static_cast<int>(number));
    };
    EXPECT_EQ(f.Editor.OffsetText(0x1F), "0000001F/0x01F");
    EXPECT_EQ(f.Editor.MeasureOffsetText(0xFF0), "00000FF0/0xFF0");
    EXPECT_EQ(measuring, (std::vector<bool>{false, true}));
    EXPECT_FALSE(f.Editor.MeasuringOffset());
}

TEST(HexStore, ListenersHearWhereTheDataChanged) {
    struct TRecorder : THexModelListener {
        std::vector<std::string> Events;
        void BytesChanged(int p, int c) override {
            Events.push_back("changed " + std::to_string(p) + "+" + std::to_string(c));
        }
        void BytesInserted(int p, int c) override {
            Events.push_back("inserted " + std::to_string(p) + "+" + std::to_string(c));
        }
        void BytesRemoved(int p, int c) override {
            Events.push_back("removed " + std::to_string(p) + "+" + std::to_string(c));
        }
    } recorder;
    THexFixture f(16);
    f.Editor.AddListener(&recorder);
    const uint8_t bytes[2] = {1, 2};
    f.Editor.WriteRange(bytes, 4, 2);
    f.Editor.InsertBytes(bytes, 2, 8, false);
    f.Editor.SelectRange(0, 2);
    f.Editor.DeleteSelectedBytes();
    f.Editor.SetDataLength(20);
    f.Editor.RemoveListener(&recorder);
    f.Editor.SetByte(0, 0);
    EXPECT_EQ(recorder.Events,
              (std::vector<std::string>{"changed 4+2", "inserted 8+2", "removed 0+3", "inserted 15+5"}));
}

TEST(HexStore, BusyCursorIsBalanced) {
    int pushes = 0;
    int pops = 0;
    THexBusyCursor::SetHooks([&] { ++pushes; }, [&] { ++pops; });
    {
        THexBusyCursor outer;
        THexBusyCursor inner;
        EXPECT_EQ(THexBusyCursor::Depth(), 2);
    }
    EXPECT_EQ(THexBusyCursor::Depth(), 0);
    THexBusyCursor::Pop(); // an unmatched pop is ignored
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(pops, 2);
    THexBusyCursor::SetHooks({}, {});
}

} // namespace

namespace {

// The buffer of the largest chip: edits, search and undo at the 16 MiB boundary and at the last byte,
// with the history holding only what changed.
TEST(HexStore, A256MiBBufferWorksUpToItsLastByte) {
    constexpr int size = 256 * 1024 * 1024;
    THexEditorCoreEx editor;
    editor.WindowCreated();
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(size);
    ASSERT_EQ(editor.DataLength(), size);
    EXPECT_EQ(editor.GetByte(size - 1), 0xFF);

    const uint8_t mark[] = {0x5A, 0xA5, 0x3C};
    editor.WriteRange(mark, 0x00FFFFFF, 3); // across 16 MiB
    editor.WriteRange(mark, size - 3, 3);   // the last three bytes
    EXPECT_EQ(editor.GetByte(0x01000001), 0x3C);
    const std::u16string pattern = editor.BuildSearchPattern(std::u16string{0x5A, 0xA5, 0x3C}, false, false);
    EXPECT_EQ(editor.FindBytes(pattern.data(), 3, false, size - 1, 0), 0x00FFFFFF);
    EXPECT_EQ(editor.FindBytes(pattern.data(), 3, false, size - 1, 0x01000000), size - 3);
    EXPECT_EQ(editor.FindBytes(pattern.data(), 3, false, size - 2, 0x01000000), -1);

    editor.ChangeByte(editor.GetByte(size - 1), 0x00, size - 1);
    EXPECT_EQ(editor.GetByte(size - 1), 0x00);
    EXPECT_LT(editor.UndoStorage().StreamSize(), 4096u) << "the history copied the buffer";
    editor.UndoLast();
    EXPECT_EQ(editor.GetByte(size - 1), 0x3C);

    editor.MoveCaretTo(size - 1);
    EXPECT_EQ(editor.CaretPosition(), size - 1);
    EXPECT_EQ(editor.GotoOffset(0, 2), size - 1) << "from the end";
}

} // namespace
