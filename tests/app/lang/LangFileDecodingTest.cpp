/*
 * Tests DecodeLanguageFileBytes and TLanguageFile. Decoding turns a language file's raw bytes into
 * UTF-8: a byte-order mark picks UTF-16 little- or big-endian or UTF-8, bytes without a mark stay
 * as they are when they are valid UTF-8 and are read as GBK otherwise, and bad units become
 * U+FFFD. Parse splits the bytes into sections and entries, Load reads a file within size and
 * entry limits, and a random test checks both against the strict checker IsStrictUtf8.
 */
#include "LangFileDecoding.h"
#include "TLanguageFile.h"

#include "LangTestFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// "Öffnen 打开" in the encodings a language file may come in.
const std::string Utf8Text = "\xC3\x96"
                             "ffnen \xE6\x89\x93\xE5\xBC\x80";

// Each code unit becomes two bytes after the mark, high byte first for big-endian: u"A" gives FF
// FE 41 00 little-endian and FE FF 00 41 big-endian. A character outside the BMP arrives as two
// units, a surrogate pair.
std::string Utf16(const std::u16string& Text, bool BigEndian) {
    std::string bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : Text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += BigEndian ? high : low;
        bytes += BigEndian ? low : high;
    }
    return bytes;
}

struct TDecodingCase {
    // Name also becomes the name of the instantiated test.
    const char* Name;
    std::string Bytes;
    std::string Expected;
};

class LangFileDecodingTest : public ::testing::TestWithParam<TDecodingCase> {};

TEST_P(LangFileDecodingTest, GivesUtf8) {
    EXPECT_EQ(DecodeLanguageFileBytes(GetParam().Bytes), GetParam().Expected);
}

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string Replacement = "\xEF\xBF\xBD";

// Broken input, worked: the odd trailing byte 0x42 is one bad unit, so one replacement; the NUL
// units between a and b are dropped, giving ab; the truncated E6 89 and the encoded surrogate ED
// A0 80 give one replacement per byte; in the truncated GBK case B4 F2 still decode and only the
// lone BF is replaced.
INSTANTIATE_TEST_SUITE_P(
    Encodings, LangFileDecodingTest,
    ::testing::Values(TDecodingCase{"Utf16LittleEndian", Utf16(u"Öffnen 打开", false), Utf8Text},
                      TDecodingCase{"Utf16BigEndian", Utf16(u"Öffnen 打开", true), Utf8Text},
                      TDecodingCase{"Utf16SurrogatePair", Utf16(u"a\U0001F600b", false),
                                    "a\xF0\x9F\x98\x80"
                                    "b"},
                      TDecodingCase{"Utf8WithMark", "\xEF\xBB\xBF" + Utf8Text, Utf8Text},
                      TDecodingCase{"Utf8WithoutMark", Utf8Text, Utf8Text},
                      // 打开 in Windows-936; as UTF-8 these bytes are not valid.
                      TDecodingCase{"Gbk", "Open=\xB4\xF2\xBF\xAA", "Open=\xE6\x89\x93\xE5\xBC\x80"},
                      // Only the byte-order mark decides: these UTF-16 bytes would be valid UTF-8 otherwise.
                      TDecodingCase{"MarkWins", Utf16(u"AB", false), "AB"}, TDecodingCase{"Empty", "", ""},
                      TDecodingCase{"OnlyMark", "\xFF\xFE", ""},
                      // Broken input: never more than a replacement character per bad unit, never a crash.
                      TDecodingCase{"Utf16OddLength", Utf16(u"A", false) + "\x42", "A" + Replacement},
                      TDecodingCase{"Utf16LoneHighSurrogate", Utf16(u"x\xD800y", false),
                                    "x" + Replacement + "y"},
                      TDecodingCase{"Utf16LoneLowSurrogate", Utf16(u"\xDC00z", true), Replacement + "z"},
                      TDecodingCase{"Utf16Nul",
                                    std::string("\xFF\xFE"
                                                "a\0\0\0b\0",
                                                8),
                                    "ab"},
                      TDecodingCase{"Utf8MarkThenBroken",
                                    "\xEF\xBB\xBF"
                                    "a\xFF"
                                    "b",
                                    "a" + Replacement + "b"},
                      TDecodingCase{"Utf8MarkThenTruncated",
                                    "\xEF\xBB\xBF"
                                    "a\xE6\x89",
                                    "a" + Replacement + Replacement},
                      // Invalid as UTF-8 and as GBK: a lone lead byte at the end.
                      TDecodingCase{"GbkTruncated", "A\xB4\xF2\xBF", "A\xE6\x89\x93" + Replacement},
                      TDecodingCase{"Utf8EncodedSurrogate",
                                    "\xEF\xBB\xBF"
                                    "\xED\xA0\x80",
                                    Replacement + Replacement + Replacement}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LangFileParseTest, SectionsAndEntriesAsWritten) {
    // Lines before the first header are dropped, like comments, lines without '=' and lines with
    // an empty key. Names, keys and unquoted values are trimmed, quotes are removed with the
    // spaces inside them kept, and a CR before LF is ignored.
    const auto file = TLanguageFile::Parse("; comment\n"
                                           "orphan=before any section\n"
                                           "[ TFrmMain ]\r\n"
                                           "  mOpen.Caption =  Open  \r\n"
                                           "quoted=\"  spaced  \"\n"
                                           "no equals sign\n"
                                           "=no key\n"
                                           "[tfrmmain]\n"
                                           "mOpen.Caption=lower\n"
                                           "[broken\n"
                                           "after=broken\n");
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[0].Name, "TFrmMain");
    // Section 0 keeps only mOpen.Caption and quoted.
    ASSERT_EQ(file.Sections()[0].Entries.size(), 2u);
    EXPECT_EQ(file.Sections()[0].Entries[0].Key, "mOpen.Caption");
    EXPECT_EQ(file.Sections()[0].Entries[0].Value, "Open");
    EXPECT_EQ(file.Sections()[0].Entries[1].Value, "  spaced  ");
    // A header that differs only in case opens a second section instead of merging into the first.
    EXPECT_EQ(file.Sections()[1].Name, "tfrmmain");
    // "[broken" opens nothing: its entry still belongs to the section before.
    ASSERT_EQ(file.Sections()[1].Entries.size(), 2u);
    EXPECT_EQ(file.Sections()[1].Entries[1].Key, "after");
    // Header lookups ignore letter case and take the first match.
    EXPECT_EQ(file.Find("TFRMMAIN", "MOPEN.caption"), "Open");
    EXPECT_EQ(file.Find("TFrmMain", "missing"), std::nullopt);
}

TEST(LangFileParseTest, TooManyEntriesIsAnError) {
    std::string text = "[S]\n";
    // i runs from 0 to MaxEntries inclusive, writing MaxEntries + 1 entries, one too many.
    for (size_t i = 0; i <= TLanguageFile::MaxEntries; ++i)
        text += "k=v\n";
    EXPECT_THROW((void)TLanguageFile::Parse(text), std::runtime_error);
    // Dropping the last line, four bytes, leaves exactly MaxEntries entries, which is accepted.
    text.resize(text.size() - 4);
    EXPECT_NO_THROW((void)TLanguageFile::Parse(text));
}

TEST(LangFileLoadTest, FilesThatAreNotLanguageFilesAreRefusedWithTheirName) {
    TLangTestFolder folder;
    const std::string big = folder.Write("Big.ini", std::string(TLanguageFile::MaxFileSize + 1, 'x'));
    // The header and entry take 8 bytes, so the comment padding makes the file exactly MaxFileSize
    // bytes, while Big is one byte over.
    const std::string justFits =
        folder.Write("Fits.ini", "[A]\nk=v\n" + std::string(TLanguageFile::MaxFileSize - 8, ';'));
    // A directory named like a language file and a path that does not exist fail just as the
    // oversized file does, and each error must name its path.
    std::filesystem::create_directory(folder.Path() + "Dir.ini");
    for (const std::string& path : {big, folder.Path() + "Dir.ini", folder.Path() + "Missing.ini"}) {
        try {
            (void)TLanguageFile::Load(path);
            ADD_FAILURE() << path << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(TLanguageFile::Load(justFits).Find("A", "k"), "v");
}

TEST(LangFileLoadTest, AbsurdLinesAreKeptWithoutHarm) {
    TLangTestFolder folder;
    const std::string longKey(500000, 'K');
    // A header of 100000 '[' has only its outer brackets removed, so the second section's name is
    // 100000 '['; the line of '=' has an empty key and adds no entry.
    const std::string path = folder.Write("Long.ini", "[S]\n" + longKey + "=v\n[" + std::string(100000, '[') +
                                                          "]\nx=y\n" + std::string(300000, '=') + "\n");
    const auto file = TLanguageFile::Load(path);
    EXPECT_EQ(file.Find("S", longKey), "v");
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[1].Name, std::string(100000, '['));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsStrictUtf8(std::string_view Text) {
    for (size_t i = 0; i < Text.size();) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(Text[k]); };
        char32_t cp = b(i);
        // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; a continuation byte or anything from 0xF8 up gives 0 and fails.
        size_t n = cp < 0x80 ? 1 : (cp >> 5) == 0x6 ? 2 : (cp >> 4) == 0xE ? 3 : (cp >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > Text.size())
            return false;
        if (n > 1)
            cp &= 0x7F >> n;
        for (size_t k = 1; k < n; ++k) {
            if ((b(i + k) & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b(i + k) & 0x3F);
        }
        // least holds the smallest code point each length may carry, so an overlong form fails: C0
        // AF builds 0x2F, below 0x80. ED A0 80 builds 0xD800, a surrogate, and F4 90 80 80 builds
        // 0x110000, above the limit.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Random files made of the bytes that matter to the reader: whatever they hold, the result is valid
// UTF-8 text in sections and entries, or a clear error.
TEST(LangFileParseTest, RandomBytesGiveValidTextOrAClearError) {
    // A fixed seed makes every round repeatable, so the round number in a failure is enough to
    // reproduce it.
    std::mt19937 random(20240611);
    // The explicit length 19 keeps the NUL at the end of the first literal, which the constructor
    // without a length would stop before.
    const std::string alphabet = std::string("[]=;\"'<>BRbr!. \t\r\n\0", 19) +
                                 "\xFF\xFE\xEF\xBB\xBF\xD8\xDC\xB4\xF2\xC0\xAF\xE6\x80\xED\xF4\x90";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199; about one byte in four is fully random, and the rest come
        // from the alphabet.
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes)
            c = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        // Every third round starts with a UTF-16 mark chosen by the round's parity: odd rounds 3,
        // 9, ... get little-endian and even rounds 0, 6, ... big-endian.
        if (round % 3 == 0)
            bytes.insert(0, round % 2 ? "\xFF\xFE" : "\xFE\xFF");
        const std::string decoded = DecodeLanguageFileBytes(bytes);
        ASSERT_TRUE(IsStrictUtf8(decoded)) << round;
        // Decoding must also drop every NUL.
        ASSERT_EQ(decoded.find('\0'), std::string::npos) << round;
        // Parse takes the raw bytes and so decodes them itself; every section name, key and value
        // must be valid UTF-8, and no key may be empty.
        const TLanguageFile file = TLanguageFile::Parse(bytes);
        for (const auto& section : file.Sections()) {
            ASSERT_TRUE(IsStrictUtf8(section.Name));
            for (const auto& entry : section.Entries) {
                ASSERT_FALSE(entry.Key.empty());
                ASSERT_TRUE(IsStrictUtf8(entry.Key) && IsStrictUtf8(entry.Value));
            }
        }
    }
}

} // namespace
