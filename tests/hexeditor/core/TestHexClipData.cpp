// The clipboard byte layouts and the conversion of offered formats into bytes.
#include "HexClipData.h"
#include "HexTestSupport.h"
#include "THexClipFormats.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Builds the blob one byte at a time, so zero bytes and values above 127 stay in it. A string
// literal would end at the first zero.
[[nodiscard]] std::string Blob(std::initializer_list<int> bytes) {
    std::string blob;
    for (const int b : bytes)
        blob.push_back(static_cast<char>(b));
    return blob;
}

// The parse functions take a std::string, so built vectors are turned into one here.
[[nodiscard]] std::string AsString(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Has a zero byte in the middle, for the text forms that stop at the first zero.
const std::vector<uint8_t> ABzeroC = {0x41, 0x42, 0x00, 0x43};

} // namespace

TEST(HexClipData, PrivateFormatOfThreeBytesIsSixteenBytes) {
    const uint8_t bytes[] = {0xDE, 0x00, 0x7F};
    const std::vector<uint8_t> blob = BuildPrivateClipData(bytes, 3);
    // The layout is the magic HXED, then two 16-bit little-endian fields of 1 (the damaged cases
    // vary the first), then a 32-bit little-endian count of 3, the bytes, and a trailing zero.
    // That is 4+2+2+4+3+1 = 16 bytes.
    const std::vector<uint8_t> expected = {'H',  'X',  'E',  'D',  0x01, 0x00, 0x01, 0x00,
                                           0x03, 0x00, 0x00, 0x00, 0xDE, 0x00, 0x7F, 0x00};
    EXPECT_EQ(blob, expected);
    EXPECT_EQ(ParsePrivateClipData(AsString(blob)), std::vector<uint8_t>(bytes, bytes + 3));
}

TEST(HexClipData, DamagedPrivateBlobsGiveNoBytes) {
    const struct {
        const char* What;
        std::string Blob;
    } cases[] = {
        {"empty", ""},
        {"header cut short", Blob({'H', 'X', 'E', 'D', 1, 0, 1, 0, 3, 0, 0})},
        {"other magic", Blob({'H', 'X', 'E', 'X', 1, 0, 1, 0, 1, 0, 0, 0, 9, 0})},
        {"other version", Blob({'H', 'X', 'E', 'D', 2, 0, 1, 0, 1, 0, 0, 0, 9, 0})},
        {"count one beyond the bytes", Blob({'H', 'X', 'E', 'D', 1, 0, 1, 0, 3, 0, 0, 0, 1, 2})},
        {"count near 4 GiB", Blob({'H', 'X', 'E', 'D', 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3})},
    };
    // Every damaged blob gives an empty vector, not an error. This includes a count of 0xFFFFFFFF
    // that has only three bytes behind it.
    for (const auto& c : cases)
        EXPECT_TRUE(ParsePrivateClipData(c.Blob).empty()) << c.What;
    // Without the trailing zero byte the counted bytes are still all there.
    EXPECT_EQ(ParsePrivateClipData(Blob({'H', 'X', 'E', 'D', 1, 0, 1, 0, 2, 0, 0, 0, 7, 8})),
              (std::vector<uint8_t>{7, 8}));
}

TEST(HexClipData, RegEditHexDataIsCountBytesAndZero) {
    const std::vector<uint8_t> blob = BuildRegEditHexData(ABzeroC.data(), 4);
    // The layout is a 32-bit little-endian count, the bytes, and one zero: 4+4+1 = 9 bytes.
    EXPECT_EQ(blob, (std::vector<uint8_t>{4, 0, 0, 0, 0x41, 0x42, 0x00, 0x43, 0x00}));
    EXPECT_EQ(ParseRegEditHexData(AsString(blob)), ABzeroC);
    // A count of 5 with only 4 bytes gives nothing, and two bytes are too short to hold the count
    // at all.
    EXPECT_TRUE(ParseRegEditHexData(Blob({5, 0, 0, 0, 1, 2, 3, 4})).empty());
    EXPECT_TRUE(ParseRegEditHexData(Blob({1, 0})).empty());
}

TEST(HexClipData, CopiedTextStopsAtTheFirstZeroUnlessHex) {
    // Plain text stops at the zero after AB. Hex text covers all four bytes, and the swap flag
    // reverses the two digits of each byte (0x41 becomes 14).
    EXPECT_EQ(ClipTextOfBytes(ABzeroC.data(), 4, false, false), "AB");
    EXPECT_EQ(ClipTextOfBytes(ABzeroC.data(), 4, true, false), "41420043");
    EXPECT_EQ(ClipTextOfBytes(ABzeroC.data(), 4, true, true), "14240034");
    const uint8_t noZero[] = {'x', 'y'};
    EXPECT_EQ(ClipTextOfBytes(noZero, 2, false, false), "xy");
    // A zero count gives an empty string even in hex.
    EXPECT_EQ(ClipTextOfBytes(noZero, 0, true, false), "");
}

TEST(HexClipFormats, TextBecomesBytesByTheReadOptions) {
    using K = THexClipFormatKind;
    const struct {
        K Kind;
        std::string Raw;
        THexClipReadOptions Options;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {K::Text, "12 AB", {true, false, false}, {0x12, 0xAB}},
        {K::Text, "12 ab\n3", {true, true, false}, {0x21, 0xBA}},
        {K::Text, "12 AB", {false, false, false}, {'1', '2', ' ', 'A', 'B'}},
        {K::Text, Blob({'A', 0, 'B'}), {false, false, false}, {'A'}},
        {K::Text, Blob({'4', '1', 0, '4', '2'}), {true, false, false}, {0x41}},
        {K::MarkupText, Blob({'<', 'b', '>', 0, 'x'}), {true, false, false}, {'<', 'b', '>'}},
        {K::UnicodeText,
         Blob({0x41, 0x00, 0x42, 0x00, 0x43}),
         {false, false, false},
         {0x41, 0x00, 0x42, 0x00}},
        {K::UnicodeText, Blob({0x41, 0x00, 0x42, 0x00}), {false, false, true}, {0x00, 0x41, 0x00, 0x42}},
        {K::Raw, Blob({0, 1, 0, 2}), {true, false, false}, {0, 1, 0, 2}},
        {K::RegEditHexData, Blob({2, 0, 0, 0, 9, 8, 0}), {}, {9, 8}},
    };
    // Judged by the results, the first option reads text as hex digits, the second swaps each
    // byte's digits, and the third swaps the bytes of each UTF-16 unit. Text stops at the first
    // zero, even as hex. UTF-16 drops an odd last byte. Raw keeps zero bytes and ignores the hex
    // option. RegEdit data uses its count.
    for (const auto& c : cases)
        EXPECT_EQ(THexClipFormats::BytesOf(c.Kind, c.Raw, c.Options), c.Expected) << c.Raw;
}

TEST(HexClipFormats, AcceptedFormatsComeInPreferenceOrderOncePerKind) {
    const std::vector<std::string> offered = {"text/html",
                                              "TEXT/PLAIN",
                                              "text/plain;charset=utf-8",
                                              "application/x-vellcrest-hexdata",
                                              "image/png",
                                              "x-unknown/thing",
                                              "text/uri-list"};
    // Matching ignores case, since TEXT/PLAIN is taken. Only the first text/plain offer is kept,
    // the charset variant is dropped, and unknown types are skipped. The result follows the
    // preference order, not the offer order.
    const std::vector<THexClipFormat> accepted = THexClipFormats::Accepted(offered, true);
    std::vector<std::string> mimes;
    for (const auto& format : accepted)
        mimes.push_back(format.Mime);
    EXPECT_EQ(mimes, (std::vector<std::string>{"application/x-vellcrest-hexdata", "text/uri-list",
                                               "TEXT/PLAIN", "image/png", "text/html"}));
    // Others picks three of the five accepted formats.
    EXPECT_EQ(THexClipFormats::Others(accepted).size(), 3u);

    const std::vector<THexClipFormat> own = THexClipFormats::Accepted(offered, false);
    // With false, only the private format and the file list are accepted.
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].Kind, THexClipFormatKind::Private);
    EXPECT_EQ(own[1].Kind, THexClipFormatKind::FileList);
    EXPECT_TRUE(THexClipFormats::Accepted({"x-unknown/thing"}, true).empty());
}

TEST(HexClipFormats, FileListGivesTheFirstFileOrTheNames) {
    // The scratch folder has a fixed name under the temp directory and is removed at the end.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vellcrest_clip_files";
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "first.bin").string();
    const std::string second = (dir / "second.bin").string();
    std::ofstream(first, std::ios::binary) << std::string("\x01\x00\x02", 3);
    std::ofstream(second, std::ios::binary) << "other";

    // With false, the bytes of the first file are returned and the second file is not read. With
    // true, each name is followed by a newline.
    EXPECT_EQ(THexClipFormats::BytesOfFiles({first, second}, false), (std::vector<uint8_t>{1, 0, 2}));
    EXPECT_EQ(AsString(THexClipFormats::BytesOfFiles({first, second}, true)), first + "\n" + second + "\n");
    EXPECT_TRUE(THexClipFormats::BytesOfFiles({}, false).empty());
    const std::string missing = (dir / "missing.bin").string();
    // A file that cannot be opened raises EHexEditor naming the path.
    ExpectHexError([&] { (void)THexClipFormats::BytesOfFiles({missing}, false); },
                   "Cannot open file " + missing);
    std::filesystem::remove_all(dir);
}
