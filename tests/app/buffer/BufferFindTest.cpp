#include "BufferFind.h"
#include "BufferTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<THexEditorCoreEx> BufferHolding(const std::string& Text) {
    auto editor = MakeBuffer(static_cast<int>(Text.size()));
    editor->WriteRange(Text.data(), 0, static_cast<int>(Text.size()));
    editor->MoveCaretTo(0);
    return editor;
}

TFindState Search(const std::string& Text, bool Hex, bool MatchCase, bool SwapNibbles = false) {
    TFindState state;
    EXPECT_TRUE(AcceptFindDialog(state, {Text, Hex, MatchCase}, SwapNibbles)) << Text;
    return state;
}

// Every hit of successive Find Next from the start, as [first, last] selections, until not found.
std::vector<std::pair<int, int>> AllHits(THexEditorCore& Editor, const TFindState& State) {
    std::vector<std::pair<int, int>> hits;
    Editor.MoveCaretTo(0);
    for (int guard = 0; guard < 100; ++guard) {
        const TFindOutcome outcome = FindNext(Editor, State);
        if (outcome != TFindOutcome::foFound) {
            EXPECT_EQ(outcome, TFindOutcome::foNotFound);
            return hits;
        }
        EXPECT_EQ(Editor.CaretPosition(), Editor.SelectionHigh());
        hits.emplace_back(Editor.SelectionLow(), Editor.SelectionHigh());
    }
    ADD_FAILURE() << "the search does not end";
    return hits;
}

} // namespace

TEST(BufferFind, IsHexText) {
    const std::pair<const char*, bool> cases[] = {
        {"41 42", true},   {"abCD09", true}, {" 4 ", true},    {"", false},      {"   ", false},
        {"41\t42", false}, {"0x41", false},  {"hello", false}, {"4142g", false},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(IsHexText(text), hex) << text;
}

TEST(BufferFind, FindNextWalksOverlappingHits) {
    const struct {
        const char* Name;
        std::string Buffer;
        TFindState State;
        std::vector<std::pair<int, int>> Hits;
    } cases[] = {
        {"AA over AAAA", "AAAA", Search("AA", false, true), {{0, 1}, {1, 2}, {2, 3}}},
        {"one byte is not found twice", "xAxA", Search("A", false, true), {{1, 1}, {3, 3}}},
        {"ab without case", "AB-Ab-ab-aB", Search("ab", false, false), {{0, 1}, {3, 4}, {6, 7}, {9, 10}}},
        {"ab with case", "AB-Ab-ab-aB", Search("ab", false, true), {{6, 7}}},
        {"hex 4142 without case", "AB.ab.Ab", Search("4142", true, false), {{0, 1}, {3, 4}, {6, 7}}},
        {"hex 4142 with case", "AB.ab.Ab", Search("4142", true, true), {{0, 1}}},
        {"hex lone last digit dropped", "xAB.ABC", Search("41 42 4", true, true), {{1, 2}, {4, 5}}},
        {"hex with swapped nibbles", "\x12\x21", Search("12", true, true, true), {{1, 1}}},
        {"hit at the end, then not found", "....AB", Search("AB", false, true), {{4, 5}}},
    };
    for (const auto& c : cases) {
        auto editor = BufferHolding(c.Buffer);
        EXPECT_EQ(AllHits(*editor, c.State), c.Hits) << c.Name;
    }
}

TEST(BufferFind, NothingToSearch) {
    auto editor = BufferHolding("ABCD");
    TFindState state;
    EXPECT_EQ(FindNext(*editor, state), TFindOutcome::foNoSearch);
    // A hex text without a complete digit pair searches nothing and says nothing.
    EXPECT_FALSE(AcceptFindDialog(state, {"4", true, false}, false));
    EXPECT_EQ(FindNext(*editor, state), TFindOutcome::foNoSearch);
    EXPECT_EQ(state.Text, "4");

    // A pattern that is not whole units of the editor is refused.
    editor->SetBytesPerUnit(2);
    state = Search("ABC", false, true);
    EXPECT_EQ(FindNext(*editor, state), TFindOutcome::foRefused);
    EXPECT_FALSE(editor->SelectionAvailable());
}

TEST(BufferFind, DialogValuesAndMessages) {
    TFindState state;
    EXPECT_EQ(FindDialogValues(state).Text, "");
    EXPECT_FALSE(FindDialogValues(state).MatchCase);
    EXPECT_TRUE(FindDialogValues(state, true).Hex); // an empty text leaves the box as it was
    state = Search("41 42", true, true);
    EXPECT_EQ(state.Data, (std::u16string{0x41, 0x42}));
    const TFindDialogValues shown = FindDialogValues(state);
    EXPECT_EQ(shown.Text, "41 42");
    EXPECT_TRUE(shown.Hex);
    EXPECT_TRUE(shown.MatchCase);
    EXPECT_FALSE(state.IgnoreCase);

    state = Search("数据", false, false);
    EXPECT_EQ(state.Data, u"数据");
    EXPECT_EQ(FindNotFoundText("找不到 \"%s\"", state), "找不到 \"数据\"");
}

TEST(BufferFind, SelectionAsHexText) {
    auto editor = BufferHolding(std::string("\x41\x42\x00\x43", 4));
    EXPECT_EQ(SelectionHexText(*editor), "");
    editor->SelectAll();
    EXPECT_EQ(SelectionHexText(*editor), "41420043");
    editor->SetSwapNibbles(true);
    EXPECT_EQ(SelectionHexText(*editor), "14240034");
}

TEST(BufferFind, Utf8ToUtf16) {
    EXPECT_EQ(Utf8ToUtf16("aé数😀"), u"aé数😀");
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b\xE6\x95"),
              (std::u16string{u'a', 0xFFFD, u'b', 0xFFFD, 0xFFFD}));
}
