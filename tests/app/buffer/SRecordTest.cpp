#include "RecordReadSupport.h"
#include "SRecordWriter.h"
#include "TSRecordReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

TReadResult ReadSRecord(const std::string& Text, size_t Size, size_t PieceSize = 0) {
    return ReadRecords<TSRecordReader>("t.s19", Text, Size, PieceSize);
}

std::string ReadError(const std::string& Text) {
    return ReadRecordsError<TSRecordReader>("t.s19", Text);
}

std::vector<uint8_t> Pattern(size_t Size) {
    std::vector<uint8_t> data(Size);
    for (size_t i = 0; i < Size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(SRecordWrite, RecordWidthCountAndStartFollowTheSize) {
    const std::vector<uint8_t> three{1, 2, 3};
    EXPECT_EQ(SRecordText(three.data(), 3, "x.s19"),
              "S0080000782E73313974\r\nS1060000010203F3\r\nS5030001FB\r\nS9030000FC\r\n");
    EXPECT_EQ(SRecordText(nullptr, 0, ""), "S0030000FC\r\nS5030000FC\r\nS9030000FC\r\n");

    const struct {
        size_t Size;
        const char* FirstData;
        const char* Count;
        const char* Start;
    } cases[] = {
        {0x10000, "S113000000", "S5031000EC", "S9030000FC"},
        {0x10001, "S21400000000", "S5031001EB", "S804000000FB"},
        {0x1000000, "S21400000000", "S60410000", "S804000000FB"},
        {0x1000010, "S3150000000000", "S60410000", "S70500000000FA"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> data(c.Size, 0);
        const std::vector<std::string> lines =
            Lines(SRecordText(data.data(), static_cast<uint32_t>(c.Size), "h"));
        ASSERT_EQ(lines.size(), 1 + (c.Size + 15) / 16 + 2) << c.Size;
        EXPECT_TRUE(lines[1].starts_with(c.FirstData)) << c.Size << " " << lines[1];
        EXPECT_TRUE(lines[lines.size() - 2].starts_with(c.Count)) << c.Size << " " << lines[lines.size() - 2];
        EXPECT_EQ(lines.back(), c.Start) << c.Size;
    }
    // A long header is cut at 64 bytes; the last data record is short.
    const std::vector<uint8_t> data = Pattern(20);
    const std::vector<std::string> lines = Lines(SRecordText(data.data(), 20, std::string(100, 'h')));
    EXPECT_EQ(lines[0].size(), 2 + 2 + 4 + 128 + 2u);
    EXPECT_EQ(lines[2].substr(0, 8), "S1070010");
}

TEST(SRecordRead, RecordsAreStoredAtTheirAddresses) {
    const struct {
        const char* Name;
        std::string Text;
        std::map<size_t, uint8_t> Expected;
        bool PastEnd;
        bool NoEnd;
    } cases[] = {
        {"S1 with header, count and start",
         "S0080000782E73313974\r\nS1060000010203F3\r\nS5030001FB\r\nS9030000FC\r\n",
         {{0, 1}, {1, 2}, {2, 3}},
         false,
         false},
        {"S2, S3, lower case, count of two, S7",
         "S205000020aa30\nS3070000001055662d\nS604000002F9\nS70500000000FA",
         {{0x20, 0xAA}, {0x10, 0x55}, {0x11, 0x66}},
         false,
         false},
        {"later records overwrite earlier ones", "S104000709EB\r\nS10400070AEA\r\n", {{7, 10}}, false, true},
        {"blanks, comments and lines after the end",
         "  S104000709EB  \r\n; note\r\n\r\nS9030000FC\r\nS10400204299\r\n",
         {{7, 9}, {0x20, 0x42}},
         false,
         false},
        {"past the end", "S205010000AA4F\r\nS804000000FB\r\n", {}, true, false},
        {"no count record at all", "S1060000010203F3\r\nS9030000FC", {{0, 1}, {1, 2}, {2, 3}}, false, false},
    };
    for (const auto& c : cases) {
        const TReadResult result = ReadSRecord(c.Text, 64);
        EXPECT_EQ(Stored(result.Image), c.Expected) << c.Name;
        EXPECT_EQ(result.PastEnd, c.PastEnd) << c.Name;
        EXPECT_EQ(result.NoEndRecord, c.NoEnd) << c.Name;
    }
}

TEST(SRecordRead, BadLinesNameTheirLine) {
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {"S1060000010203F4\r\n", "t.s19, line 1: checksum F3 expected, F4 found"},
        {"S0030000FD\r\nS1060000010203F3\r\n", "t.s19, line 1: checksum FC expected, FD found"},
        {"S1060000010203F3\r\nS9030000FB", "t.s19, line 2: checksum FC expected, FB found"},
        {"S1060000010203F3\r\nS5030002FA\r\n", "t.s19, line 2: count 2 given, 1 read"},
        {"S5030001FB\r\nS1060000010203F3\r\n", "t.s19, line 1: count 1 given, 0 read"},
        {"S4030000FC", "t.s19, line 1: '4' is not a valid integer value"},
        {"SX030000FC", "t.s19, line 1: 'X' is not a valid integer value"},
        {"S", "t.s19, line 1: '' is not a valid integer value"},
        {"S10", "t.s19, line 1: '0' is not a valid integer value"},
        {"S102000709", "t.s19, line 1: '02' is not a valid integer value"},
        {"S2030000FC", "t.s19, line 1: '03' is not a valid integer value"},
        {"S1060000010G03F3", "t.s19, line 1: '0G' is not a valid integer value"},
        {"S106000001", "t.s19, line 1: '' is not a valid integer value"},
        {"S1060000010203F", "t.s19, line 1: 'F' is not a valid integer value"},
        {"", "t.s19: no records"},
        {":0100000011EE\r\n", "t.s19: no records"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.Text), c.Message) << c.Text;
}

TEST(SRecordRead, WrittenTextReadsBackInPiecesOfAnySize) {
    for (size_t size : {size_t{1}, size_t{1000}, size_t{0x10010}}) {
        const std::vector<uint8_t> data = Pattern(size);
        const std::string text = SRecordText(data.data(), static_cast<uint32_t>(size), "round");
        for (size_t piece : {0u, 1u, 7u, 4096u}) {
            const TReadResult result = ReadSRecord(text, size, piece);
            EXPECT_EQ(result.Image, data) << size << " " << piece;
            EXPECT_FALSE(result.PastEnd);
            EXPECT_FALSE(result.NoEndRecord);
        }
    }
}

// Both ways through objcopy of binutils, which reads and writes S-records on its own.
TEST(SRecordObjcopy, FilesRoundTripBothWays) {
    if (std::system("objcopy --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "objcopy is not installed";
    char pattern[] = "/tmp/vellcrest-srec-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    const auto readFile = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // S1, S2 and S3 records.
    for (size_t size : {size_t{1000}, size_t{0x10000 + 100}, size_t{0x1000000 + 40}}) {
        const std::vector<uint8_t> data = Pattern(size);
        const std::string bytes(data.begin(), data.end());

        // Ours read by objcopy.
        const std::filesystem::path ours = folder / "ours.s37";
        std::ofstream(ours, std::ios::binary)
            << SRecordText(data.data(), static_cast<uint32_t>(size), "ours");
        const std::filesystem::path back = folder / "back.bin";
        ASSERT_EQ(run("objcopy -I srec -O binary '" + ours.string() + "' '" + back.string() + "'"), 0);
        EXPECT_TRUE(readFile(back) == bytes) << size;

        // objcopy's read by ours.
        const std::filesystem::path bin = folder / "in.bin";
        std::ofstream(bin, std::ios::binary) << bytes;
        const std::filesystem::path theirs = folder / "theirs.srec";
        ASSERT_EQ(run("objcopy -I binary -O srec '" + bin.string() + "' '" + theirs.string() + "'"), 0);
        const TReadResult result = ReadSRecord(readFile(theirs), size);
        EXPECT_TRUE(result.Image == data) << size;
        EXPECT_FALSE(result.PastEnd);
        EXPECT_FALSE(result.NoEndRecord);
    }
    std::filesystem::remove_all(folder);
}
