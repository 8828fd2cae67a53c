// Search patterns, compare tables and FindBytes.
#include "HexTestSupport.h"
#include "THexBusyCursor.h"

#include <cstring>

namespace {

void Load(THexEditorCore& editor, const std::string& text, int length = -1) {
    const int size = length < 0 ? static_cast<int>(text.size()) : length;
    editor.SetDataLength(0);
    editor.SetDataLength(size);
    editor.WriteRange(text.data(), 0, static_cast<int>(std::min<size_t>(text.size(), size_t(size))));
}

int Find(THexEditorCore& editor, std::u16string_view text, bool ignoreCase, int start = 0,
         bool convert = true) {
    const std::u16string pattern = editor.BuildSearchPattern(text, ignoreCase, convert);
    return editor.FindBytes(pattern.data(), static_cast<int>(pattern.size()), ignoreCase,
                            editor.DataLength() - 1, start);
}

TEST(HexSearch, TextWithAndWithoutCaseFolding) {
    THexEditorCoreEx editor;
    Load(editor, "xxABxxabxx\xC4\xE4");
    struct TCase {
        std::u16string Text;
        bool IgnoreCase;
        int Start;
        int Expected;
    } cases[] = {
        {u"ab", false, 0, 6},     {u"ab", true, 0, 2},    {u"AB", true, 0, 2},      {u"AB", false, 3, -1},
        {u"ab", true, 3, 6},      {u"xa", true, 0, 1},    {u"\u00E4", true, 0, 10}, {u"\u00C4", false, 0, 10},
        {u"\u0100", true, 0, -1}, // beyond Latin-1: its code-page bytes (A8 A1) are not in the data
        {u"xx", false, 8, 8},     {u"xxx", false, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << " case " << !c.IgnoreCase);
        EXPECT_EQ(Find(editor, c.Text, c.IgnoreCase, c.Start), c.Expected);
    }
}

TEST(HexSearch, HexBytesFoundAtTheirPositionAndTheRangeIsRespected) {
    THexFixture f(0x40);
    const std::u16string pattern =
        f.Editor.BuildSearchPattern(HexTextToBytes(std::u16string_view(u"10 11 12"), false), false, false);
    ASSERT_EQ(pattern, (std::u16string{0x10, 0x11, 0x12}));
    const int hit = f.Editor.FindBytes(pattern.data(), 3, false, f.Editor.DataLength() - 1, 0);
    EXPECT_EQ(hit, 0x10);
    f.Editor.MoveCaretTo(hit + 3 - 1);
    f.Editor.ExtendSelectionTo(hit);
    EXPECT_EQ(f.Editor.Selection(), (THexSelection{0x12, 0x10, 0x12}));
    EXPECT_EQ(f.Editor.CaretPosition(), 0x12);

    EXPECT_EQ(f.Editor.FindBytes(pattern.data(), 3, false, 0x11, 0), -1); // must end by LastPosition
    EXPECT_EQ(f.Editor.FindBytes(pattern.data(), 3, false, 0x12, 0), 0x10);
    EXPECT_EQ(f.Editor.FindBytes(pattern.data(), 3, false, 1000, 0x11), -1);
    EXPECT_EQ(f.Editor.FindBytes(pattern.data(), 0, false, 0x3F, 0), -1);
}

TEST(HexSearch, PatternLongerThanTheRangeReturnsAtOnceWithoutTheBusyCursor) {
    THexFixture f(8);
    const char16_t pattern[4] = {5, 6, 7, 8};
    const long pushes = THexBusyCursor::PushCount();
    EXPECT_EQ(f.Editor.FindBytes(pattern, 4, false, 7, 5), -1);
    EXPECT_EQ(THexBusyCursor::PushCount(), pushes);
    EXPECT_EQ(f.Editor.FindBytes(pattern, 3, false, 7, 5), 5);
    EXPECT_EQ(THexBusyCursor::PushCount(), pushes + 1);
    EXPECT_EQ(THexBusyCursor::Depth(), 0);
}

TEST(HexSearch, RepeatedPrefixesAreNotSkipped) {
    THexEditorCoreEx editor;
    Load(editor, "AAAAAB aab");
    EXPECT_EQ(Find(editor, u"AAAB", false), 2);
    EXPECT_EQ(Find(editor, u"aab", true), 3);
    EXPECT_EQ(Find(editor, u"aab", true, 4), 7);
    EXPECT_EQ(Find(editor, u"AA", false, 1), 1);
}

TEST(HexSearch, TextBeyondLatin1IsSearchedAsTheCodePageBytesTypingWrites) {
    THexEditorCoreEx editor;
    // "中文" in the code page (D6 D0 CE C4) after "x", then a lone D6 and an "\u00F6" (F6 D0).
    Load(editor, "x\xD6\xD0\xCE\xC4..\xF6\xD0");
    EXPECT_EQ(editor.BuildSearchPattern(u"中", false, true), (std::u16string{0xD6, 0xD0}));
    EXPECT_EQ(Find(editor, u"中文", false), 1);
    EXPECT_EQ(Find(editor, u"文", false), 3);
    EXPECT_EQ(Find(editor, u"x中", true), 0);
    EXPECT_EQ(Find(editor, u"中", false, 2), -1) << "the F6 D0 pair is no 中";
    // Without conversion (a hex search) the units are taken as they are.
    EXPECT_EQ(editor.BuildSearchPattern(u"中", false, false), (std::u16string{u'中'}));
    // A character the code page lacks can never be found.
    EXPECT_EQ(Find(editor, u"\U0001F600", false), -1);
}

TEST(HexSearch, UnicodeModeSearchesTheUtf16Bytes) {
    THexEditorCoreEx editor;
    Load(editor, std::string("..A\0b\0..\0A\0B", 12), 14);
    editor.SetUnicodeChars(true);
    EXPECT_EQ(editor.BuildSearchPattern(u"Ab", false, true), (std::u16string{'A', 0, 'b', 0}));
    EXPECT_EQ(Find(editor, u"Ab", false), 2);
    EXPECT_EQ(Find(editor, u"ab", true), 2);
    editor.SetUnicodeBigEndian(true);
    EXPECT_EQ(Find(editor, u"AB", false), 8); // 00 41 00 42
}

TEST(HexSearch, TranslatedTextIsSearchedInTheDataCharacterSet) {
    THexEditorCoreEx editor;
    // "Ab1" in EBCDIC: 0xC1 0x82 0xF1
    const std::string ebcdic = "\x40\xC1\x82\xF1\x40";
    Load(editor, ebcdic);
    editor.SetTranslation(THexTranslationKind::tkBCD);
    EXPECT_EQ(Find(editor, u"Ab1", false), 1);
    EXPECT_EQ(Find(editor, u"ab1", true), 1);
    EXPECT_EQ(Find(editor, u"AB1", false), -1);
    EXPECT_EQ(Find(editor, u"\u00E9", false), -1);
}

TEST(HexSearch, ProgressIsReportedAboutFiveHundredTimesPerPass) {
    THexFixture f(100000);
    f.Editor.SetFindProgress(true);
    int calls = 0;
    int lastPercent = -1;
    bool ordered = true;
    f.Editor.OnProgress = [&](THexEditorCore&, THexProgressKind kind, const std::string&, int percent,
                              bool&) {
        ++calls;
        ordered = ordered && kind == THexProgressKind::pkFind && percent >= lastPercent && percent <= 100;
        lastPercent = percent;
    };
    const char16_t absent[3] = {0x01, 0x03, 0x02};
    EXPECT_EQ(f.Editor.FindBytes(absent, 3, false, 99999, 0), -1);
    EXPECT_GE(calls, 400);
    EXPECT_LE(calls, 520);
    EXPECT_TRUE(ordered);

    // A small buffer is not reported more often than it has bytes.
    THexFixture small(50);
    small.Editor.SetFindProgress(true);
    calls = 0;
    lastPercent = -1;
    small.Editor.OnProgress = f.Editor.OnProgress;
    EXPECT_EQ(small.Editor.FindBytes(absent, 3, false, 49, 0), -1);
    EXPECT_LE(calls, 50);
}

TEST(HexSearch, CancelStopsTheSearch) {
    THexFixture f(10000);
    f.Editor.SetFindProgress(true);
    int calls = 0;
    f.Editor.OnProgress = [&](THexEditorCore&, THexProgressKind, const std::string&, int, bool& cancel) {
        cancel = ++calls == 3;
    };
    const char16_t pattern[2] = {0x0E, 0x0F}; // at 14, 270, 526, ...
    EXPECT_EQ(f.Editor.FindBytes(pattern, 2, false, 9999, 100), -1);
    EXPECT_EQ(calls, 3);
    f.Editor.OnProgress = nullptr;
    EXPECT_EQ(f.Editor.FindBytes(pattern, 2, false, 9999, 100), 270);
}

} // namespace
