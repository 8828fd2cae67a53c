// Pasted and dropped bytes entering the data: insert, overwrite with a fixed length, and the move of a
// selection that undoes in one step.
#include "HexClipEdits.h"
#include "HexTestSupport.h"

namespace {

// The same 0, 1, 2, ... pattern the fixture fills, so results after an undo can be compared with
// the start.
[[nodiscard]] std::vector<uint8_t> Iota(int length) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

} // namespace

TEST(HexClipEdits, PasteInsertsAtTheCaretAndSelectsThePastedBytes) {
    THexFixture f(8);
    f.Editor.MoveCaretTo(3);
    // The bytes go in before caret byte 3. They are selected 3..4, and the caret lands on the last
    // pasted byte.
    PasteBytes(f.Editor, {0xAA, 0xBB});
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 2, 0xAA, 0xBB, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.Editor.SelectionLow(), 3);
    EXPECT_EQ(f.Editor.SelectionHigh(), 4);
    EXPECT_EQ(f.Editor.CaretPosition(), 4);
    EXPECT_EQ(f.Editor.UndoStorage().Description(), "Paste from clipboard");
    // One UndoLast brings back the original eight bytes.
    f.Editor.UndoLast();
    EXPECT_EQ(f.Bytes(), Iota(8));
}

TEST(HexClipEdits, PasteWithFixedLengthOverwritesFromTheCaret) {
    THexFixture f(32);
    f.Editor.SetNoSizeChange(true);
    f.Editor.MoveCaretTo(10);
    PasteBytes(f.Editor, {0xA0, 0xA1, 0xA2, 0xA3});
    std::vector<uint8_t> expected = Iota(32);
    // With a fixed length the four bytes overwrite 10..13 rather than being inserted.
    std::copy_n(std::begin({0xA0, 0xA1, 0xA2, 0xA3}), 4, expected.begin() + 10);
    EXPECT_EQ(f.Bytes(), expected);

    // Near the end the data is cut to the bytes there are.
    f.Editor.MoveCaretTo(30);
    // From 30 only two of the four bytes fit. The length stays 32 and bytes 30 and 31 become 1 and
    // 2.
    PasteBytes(f.Editor, {1, 2, 3, 4});
    EXPECT_EQ(f.Editor.DataLength(), 32);
    EXPECT_EQ(f.Editor.GetByte(30), 1);
    EXPECT_EQ(f.Editor.GetByte(31), 2);
}

TEST(HexClipEdits, PasteStartsAtTheUnitOfTheCaret) {
    THexFixture f(16);
    f.Editor.SetBytesPerUnit(4);
    // With 4-byte units, caret 6 lies in the unit 4..7, so the paste starts at 4. The byte is
    // inserted, which is why byte 5 now holds the old 4.
    f.Editor.SetCaret({6, false, false});
    PasteBytes(f.Editor, {0xEE});
    EXPECT_EQ(f.Editor.GetByte(4), 0xEE);
    EXPECT_EQ(f.Editor.GetByte(5), 4);
}

TEST(HexClipEdits, DropPositionSnapsToTheSelectionAndTheUnit) {
    THexFixture f(32);
    f.Editor.SelectRange(8, 15);
    // A drop inside the selection 8..15 snaps to its start, 8. Position 16, just after it, stays.
    // 99 is clamped to the length 32 and -3 to 0.
    EXPECT_EQ(DropTargetPosition(f.Editor, 11), 8);
    EXPECT_EQ(DropTargetPosition(f.Editor, 16), 16);
    EXPECT_EQ(DropTargetPosition(f.Editor, 99), 32);
    EXPECT_EQ(DropTargetPosition(f.Editor, -3), 0);
    f.Editor.ClearSelection();
    f.Editor.SetBytesPerUnit(2);
    // With 2-byte units, 7 snaps to 6, the start of its unit.
    EXPECT_EQ(DropTargetPosition(f.Editor, 7), 6);
}

TEST(HexClipEdits, MoveInsideIsOneUndoStepEvenWithAFixedLength) {
    for (const bool fixed : {false, true}) {
        THexFixture f(16);
        f.Editor.SetNoSizeChange(fixed);
        f.Editor.SelectRange(2, 4);
        // The true flag moves the selected 2..4 to position 10. After they are taken out, they
        // land in front of old byte 10.
        DropBytes(f.Editor, {2, 3, 4}, 10, true);
        EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 1, 5, 6, 7, 8, 9, 2, 3, 4, 10, 11, 12, 13, 14, 15}));
        EXPECT_EQ(f.Editor.UndoStorage().Description(), "Data moved");
        // FixedLengthLifted must be false once the move is done, in both runs.
        EXPECT_FALSE(f.Editor.FixedLengthLifted());
        f.Editor.UndoLast();
        EXPECT_EQ(f.Bytes(), Iota(16)) << "fixed length " << fixed;
        // The whole move was one history entry, so after a single undo none are left.
        EXPECT_FALSE(f.Editor.UndoAvailable());
    }
}

TEST(HexClipEdits, MoveToTheEndAppendsAndMoveBackwardsKeepsThePosition) {
    THexFixture f(8);
    f.Editor.SelectRange(1, 2);
    // Position 8 is the end, so the moved bytes are appended.
    DropBytes(f.Editor, {1, 2}, 8, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{0, 3, 4, 5, 6, 7, 1, 2}));
    f.Editor.SelectRange(5, 7);
    // Moving 5..7 to position 0, in front of the selection, keeps 0 as the target.
    DropBytes(f.Editor, {7, 1, 2}, 0, true);
    EXPECT_EQ(f.Bytes(), (std::vector<uint8_t>{7, 1, 2, 0, 3, 4, 5, 6}));
}

TEST(HexClipEdits, ForeignDropInsertsReplacesOrOverwrites) {
    const struct {
        const char* What;
        bool Fixed;
        int SelectLow, SelectHigh; // -1: none
        int Position;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {"insert", false, -1, -1, 2, {0, 1, 9, 8, 2, 3, 4, 5}},
        {"append at the end", false, -1, -1, 6, {0, 1, 2, 3, 4, 5, 9, 8}},
        {"replace the selection", false, 1, 3, 1, {0, 9, 8, 4, 5}},
        {"insert beside the selection", false, 1, 3, 5, {0, 1, 2, 3, 4, 9, 8, 5}},
        {"overwrite with a fixed length", true, -1, -1, 1, {0, 9, 8, 3, 4, 5}},
        {"overwrite ending on the last byte", true, -1, -1, 5, {0, 1, 2, 3, 9, 8}},
        {"overwrite from the end cell", true, -1, -1, 6, {0, 1, 2, 3, 9, 8}},
        {"replace part of the selection", true, 1, 4, 1, {0, 9, 8, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        THexFixture f(6);
        f.Editor.SetNoSizeChange(c.Fixed);
        if (c.SelectLow >= 0)
            f.Editor.SelectRange(c.SelectLow, c.SelectHigh);
        // A foreign drop (false) with no selection inserts at the position. A position inside the
        // selection replaces it. With a fixed length the bytes overwrite; a start too near the end
        // is moved back so the bytes end on the last byte. Inside a selection under a fixed
        // length, only the first two selected bytes are overwritten.
        DropBytes(f.Editor, {9, 8}, c.Position, false);
        EXPECT_EQ(f.Bytes(), c.Expected) << c.What;
        EXPECT_EQ(f.Editor.UndoStorage().Description(), "Data dropped") << c.What;
    }
}

TEST(HexClipEdits, DropLongerThanAFixedBufferFailsAndChangesNothing) {
    THexFixture f(3);
    f.Editor.SetNoSizeChange(true);
    // Four bytes cannot fit in a fixed 3-byte buffer, and an empty drop is refused with the same
    // message.
    ExpectHexError([&] { DropBytes(f.Editor, {1, 2, 3, 4}, 0, false); }, hexdetail::sOutOfBounds);
    EXPECT_EQ(f.Bytes(), Iota(3));
    ExpectHexError([&] { DropBytes(f.Editor, {}, 0, false); }, hexdetail::sOutOfBounds);
}
