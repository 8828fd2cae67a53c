// The history as the main window uses it: undo and redo over many steps, bulk writes of the owner as
// one step, and saving or loading that keeps the history.
#include "HexTestSupport.h"
#include "THexUndoStorage.h"

#include <cstring>

namespace {

void FillRange(THexEditorCore& Editor, int Position, int Count, uint8_t Value,
               const std::string& Description) {
    Editor.OverwriteRange(
        Position, Count, [&](uint8_t* range) { std::memset(range, Value, Count); }, Description);
}

// Writes `bytes` over the start of the data as the owner does after a chip read.
void BulkWrite(THexEditorCore& Editor, const std::vector<uint8_t>& Bytes, const std::string& Description) {
    ASSERT_TRUE(Editor.RecordBulkWrite(0, static_cast<int>(Bytes.size()), Description));
    Editor.WriteRange(Bytes.data(), 0, static_cast<int>(Bytes.size()));
    Editor.MarkUnmodified();
}

TEST(HexHistory, EveryUndoCanBeRedoneInTurn) {
    THexFixture f(64);
    f.Editor.SetMaxUndo(1 << 20);
    std::vector<std::vector<uint8_t>> states{f.Bytes()};
    const uint8_t inserted[3] = {0xA1, 0xA2, 0xA3};
    f.Editor.ChangeByte(5, 0x55, 5);
    states.push_back(f.Bytes());
    FillRange(f.Editor, 16, 16, 0xEE, "fill 0x10-0x1F");
    states.push_back(f.Bytes());
    f.Editor.InsertBytes(inserted, 3, 40, false, "insert");
    states.push_back(f.Bytes());
    f.Editor.DeleteBytes(0, 2, "delete");
    states.push_back(f.Bytes());
    f.Editor.ChangeWord(f.Editor.GetByte(10) | (f.Editor.GetByte(11) << 8), 0xB0B1, 10);
    states.push_back(f.Bytes());

    const std::vector<std::string> names{"Change byte(s)", "fill 0x10-0x1F", "insert", "delete",
                                         "Change byte(s)"};
    for (size_t step = names.size(); step-- > 0;) {
        EXPECT_EQ(f.Editor.UndoStorage().Description(), names[step]);
        f.Editor.UndoLast();
        EXPECT_EQ(f.Bytes(), states[step]) << "after undoing " << names[step];
        EXPECT_EQ(f.Editor.UndoStorage().RedoDescription(), names[step]);
    }
    EXPECT_FALSE(f.Editor.UndoAvailable());
    EXPECT_EQ(f.Editor.UndoStorage().RedoCount(), names.size());
    for (size_t step = 0; step < names.size(); ++step) {
        ASSERT_TRUE(f.Editor.RedoAvailable());
        f.Editor.RedoLast();
        EXPECT_EQ(f.Bytes(), states[step + 1]) << "after redoing " << names[step];
        EXPECT_EQ(f.Editor.UndoStorage().Description(), names[step]);
    }
    EXPECT_FALSE(f.Editor.RedoAvailable());

    // Back two, then a new change: what was undone can no longer be redone, the rest is still there.
    f.Editor.UndoLast();
    f.Editor.UndoLast();
    f.Editor.ChangeByte(f.Editor.GetByte(0), 0x77, 0);
    EXPECT_FALSE(f.Editor.RedoAvailable());
    EXPECT_EQ(f.Editor.UndoStorage().RedoDescription(), "");
    f.Editor.UndoLast();
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), states[2]);
}

TEST(HexHistory, RedoStepsStayWithinTheBudgetNearestFirst) {
    THexFixture f(4096);
    f.Editor.SetMaxUndo(3000);
    for (int i = 0; i < 3; ++i)
        FillRange(f.Editor, i * 1000, 1000, static_cast<uint8_t>(0x10 + i), "fill " + std::to_string(i));
    // Each fill keeps 1000 old bytes; its redo step keeps the old entry and the 1000 new bytes.
    while (f.Editor.UndoAvailable())
        f.Editor.UndoLast();
    const auto& history = f.Editor.UndoStorage();
    EXPECT_LT(history.RedoCount(), 3u);
    EXPECT_GE(history.RedoCount(), 1u);
    EXPECT_LE(history.RedoSize(), 3000u);
    // The most recently undone fill is the next to redo; the furthest were dropped.
    EXPECT_EQ(history.RedoDescription(), "fill 0");
    const size_t kept = history.RedoCount();
    while (f.Editor.RedoAvailable())
        f.Editor.RedoLast();
    EXPECT_EQ(f.Editor.GetByte(999), 0x10);
    EXPECT_EQ(f.Editor.GetByte(2999), kept >= 3 ? 0x12 : 2999 % 256);
    // A single step larger than the budget is still kept: the newest undo can always be redone.
    f.Editor.SetMaxUndo(10);
    f.Editor.UndoLast();
    EXPECT_TRUE(f.Editor.RedoAvailable());
}

TEST(HexHistory, BulkWriteIsOneStepWithinTheBudget) {
    THexFixture f(256);
    f.Editor.SetMaxUndo(1024);
    f.Editor.ChangeByte(3, 0x33, 3);
    const auto edited = f.Bytes();
    const std::vector<uint8_t> chip(256, 0x5A);
    BulkWrite(f.Editor, chip, "read chip");
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "read chip");
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), edited);
    // The buffer no longer holds what was read: it counts as modified.
    EXPECT_TRUE(f.Editor.DataModified());
    f.Editor.RedoLast();
    EXPECT_EQ(f.Bytes(), chip);
    f.Editor.UndoLast();
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.GetByte(3), 3);

    // Too large for the budget: the history is emptied, nothing older can be undone over the new data.
    f.Editor.SetMaxUndo(100);
    f.Editor.ChangeByte(f.Editor.GetByte(7), 0x77, 7);
    EXPECT_FALSE(f.Editor.RecordBulkWrite(0, 256, "read chip"));
    EXPECT_FALSE(f.Editor.UndoAvailable());
    EXPECT_FALSE(f.Editor.RedoAvailable());
    // Out of range is refused before anything changes.
    f.Editor.ChangeByte(f.Editor.GetByte(8), 0x88, 8);
    ExpectHexError([&] { (void)f.Editor.RecordBulkWrite(200, 100, "x"); },
                   "Data position/length out of data bounds");
    EXPECT_EQ(f.Editor.UndoStorage().EntryCount(), 1);
}

TEST(HexHistory, DiscardedEntryLeavesTheOlderOnes) {
    THexFixture f(16);
    f.Editor.ChangeByte(1, 0x11, 1);
    ASSERT_TRUE(f.Editor.RecordBulkWrite(0, 16, "load"));
    f.Editor.DiscardNewestEntry();
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Change byte(s)");
    f.Editor.UndoLast();
    EXPECT_EQ(f.Editor.GetByte(1), 1);
    EXPECT_FALSE(f.Editor.UndoAvailable());
}

// Saving keeps the history, but an undo after it never reports the data as saved.
TEST(HexHistory, MarkUnmodifiedKeepsTheHistory) {
    THexFixture f(16);
    f.Editor.ChangeByte(1, 0x11, 1);
    f.Editor.ChangeByte(2, 0x22, 2);
    f.Editor.UndoLast();
    f.Editor.MarkUnmodified();
    EXPECT_FALSE(f.Editor.DataModified());
    ASSERT_TRUE(f.Editor.RedoAvailable());
    f.Editor.RedoLast();
    EXPECT_TRUE(f.Editor.DataModified());
    f.Editor.MarkUnmodified();
    f.Editor.UndoLast();
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), THexFixture(16).Bytes());
    EXPECT_TRUE(f.Editor.DataModified());
    // SetDataModified(false) still empties it.
    f.Editor.ChangeByte(1, 0x11, 1);
    f.Editor.SetDataModified(false);
    EXPECT_FALSE(f.Editor.UndoAvailable());
}

} // namespace
