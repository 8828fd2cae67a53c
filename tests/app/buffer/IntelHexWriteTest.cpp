#include "IntelHexWriter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = Text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(Text.substr(start, end - start));
    lines.push_back(Text.substr(start)); // the end record, which has no line end
    return lines;
}

} // namespace

TEST(IntelHexWrite, BlankBufferOf128Bytes) {
    const std::vector<uint8_t> data(128, 0xFF);
    const std::vector<std::string> lines = Lines(IntelHexText(data.data(), 128));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
    EXPECT_EQ(lines[7], ":10007000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF90");
    EXPECT_EQ(lines[8], ":00000001FF");
}

TEST(IntelHexWrite, ExtendedAddressBeforeEvery64KiBAfterTheFirst) {
    std::vector<uint8_t> data(256 * 1024);
    std::iota(data.begin(), data.end(), uint8_t{0});
    const std::string text = IntelHexText(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(text.ends_with("\r\n:00000001FF"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 16384u + 3 + 1);
    // Record i of each 64 KiB block follows the block's extended address record.
    const struct {
        size_t Line;
        const char* Text;
    } expected[] = {
        {0, ":10000000000102030405060708090A0B0C0D0E0F78"},
        {4095, ":10FFF000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF89"},
        {4096, ":020000040001F9"},
        {4097, ":10000000000102030405060708090A0B0C0D0E0F78"},
        {8193, ":020000040002F8"},
        {12290, ":020000040003F7"},
        {12291, ":10000000000102030405060708090A0B0C0D0E0F78"},
        {16387, ":00000001FF"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(lines[e.Line], e.Text) << "line " << e.Line;
}

TEST(IntelHexWrite, ShortLastRecordWhenTheSizeIsNotAMultipleOf16) {
    const std::vector<uint8_t> data = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                       0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x12, 0x34, 0x56};
    EXPECT_EQ(IntelHexText(data.data(), static_cast<uint32_t>(data.size())),
              ":1000000000112233445566778899AABBCCDDEEFFF8\r\n"
              ":0300100012345651\r\n"
              ":00000001FF");
    EXPECT_EQ(IntelHexText(data.data(), 0), ":00000001FF");
}

TEST(IntelHexWrite, PiecesJoinToTheWholeText) {
    std::vector<uint8_t> data(300000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    std::string joined;
    size_t pieces = 0;
    WriteIntelHex(data.data(), static_cast<uint32_t>(data.size()), [&](std::string_view Piece) {
        joined += Piece;
        ++pieces;
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(joined, IntelHexText(data.data(), static_cast<uint32_t>(data.size())));
}
