#include "IntelHexWriter.h"
#include "RecordReadSupport.h"
#include "TIntelHexReader.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

TReadResult ReadHex(const std::string& Text, size_t Size, size_t PieceSize = 0) {
    return ReadRecords<TIntelHexReader>("t.hex", Text, Size, PieceSize);
}

std::string ReadError(const std::string& Text) {
    return ReadRecordsError<TIntelHexReader>("t.hex", Text);
}

std::map<size_t, uint8_t> BytesAt(size_t Start, std::initializer_list<uint8_t> Values) {
    std::map<size_t, uint8_t> run;
    for (uint8_t v : Values)
        run[Start++] = v;
    return run;
}

std::map<size_t, uint8_t> Merge(std::map<size_t, uint8_t> A, const std::map<size_t, uint8_t>& B) {
    A.insert(B.begin(), B.end());
    return A;
}

} // namespace

TEST(IntelHexRead, RecordsAreStoredAtTheirAddresses) {
    const struct {
        const char* Name;
        std::string Text;
        size_t Size;
        std::map<size_t, uint8_t> Expected;
        bool PastEnd;
    } cases[] = {
        {"plain data", ":03001000010203E7\r\n:00000001FF", 64, BytesAt(0x10, {1, 2, 3}), false},
        {"linear base 0001", ":020000040001F9\r\n:02000000AABB99\r\n", 0x10010,
         BytesAt(0x10000, {0xAA, 0xBB}), false},
        {"segment base 1000", ":020000021000EC\r\n:02000000AABB99\r\n", 0x10010,
         BytesAt(0x10000, {0xAA, 0xBB}), false},
        {"base stays until the next base record",
         ":020000040001F9\r\n:0100000011EE\r\n:0100010022DC\r\n:020000040000FA\r\n:0100000033CC\r\n", 0x10010,
         Merge(BytesAt(0, {0x33}), BytesAt(0x10000, {0x11, 0x22})), false},
        {"no wrap at 64 KiB", ":10FFF800000102030405060708090A0B0C0D0E0F81\r\n", 0x10010,
         BytesAt(0xFFF8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), false},
        {"records after end of file", ":0100000011EE\r\n:00000001FF\r\n:0100050022D8\r\n", 16,
         Merge(BytesAt(0, {0x11}), BytesAt(5, {0x22})), false},
        {"lower-case digits", ":02000a00abcd7c\r\n", 16, BytesAt(10, {0xAB, 0xCD}), false},
        {"blanks, comments, empty lines", "\r\n; a comment\r\n  \t:0100000042BD \t\r\n\r\nxyz\r\n", 4,
         BytesAt(0, {0x42}), false},
        {"LF and CR line ends, last line without one", ":0100000001FE\n:0100010002FC\r:0100020003FA", 4,
         BytesAt(0, {1, 2, 3}), false},
        {"start address and unknown types skipped",
         ":0400000312345678E5\r\n:04000005000000FFF8\r\n:0100000007F8\r\n", 4, BytesAt(0, {7}), false},
        {"count 0 stores nothing", ":0000000000\r\n", 4, {}, false},
        {"extra characters after the checksum", ":0100000055AA trailing\r\n", 4, BytesAt(0, {0x55}), false},
        {"record running past the end", ":0400020001020304F0\r\n", 4, BytesAt(2, {1, 2}), true},
        {"record at the end", ":0100040009F2\r\n", 4, {}, true},
        {"high base stays past the end",
         ":02000004FFFFFC\r\n:10FFF000000102030405060708090A0B0C0D0E0F89\r\n",
         16,
         {},
         true},
    };
    for (const auto& c : cases) {
        const TReadResult result = ReadHex(c.Text, c.Size);
        EXPECT_EQ(Stored(result.Image), c.Expected) << c.Name;
        EXPECT_EQ(result.PastEnd, c.PastEnd) << c.Name;
    }
}

TEST(IntelHexRead, MalformedRecordsQuoteTheBadText) {
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {":1G00000000\r\n", "t.hex, line 1: '1G' is not a valid integer value"},
        {":10", "t.hex, line 1: '' is not a valid integer value"},
        {":0100", "t.hex, line 1: '00' is not a valid integer value"},
        {":01000000", "t.hex, line 1: '' is not a valid integer value"},
        {":0100000041", "t.hex, line 1: '' is not a valid integer value"},
        {":01000000414", "t.hex, line 1: '4' is not a valid integer value"},
        {":0100000041ZZ", "t.hex, line 1: 'ZZ' is not a valid integer value"},
        {":02000000G1FFAA", "t.hex, line 1: 'G1' is not a valid integer value"},
        {":00000001XX", "t.hex, line 1: 'XX' is not a valid integer value"},
        {":0000000400", "t.hex, line 1: '' is not a valid integer value"},
        {":02000004X001F9", "t.hex, line 1: 'X001' is not a valid integer value"},
        {":0300000400010GF8", "t.hex, line 1: '0G' is not a valid integer value"},
        {":0100000011EE\r\n\r\n:01000100GGEE\r\n", "t.hex, line 3: 'GG' is not a valid integer value"},
        {":0100000011EE\n;\r:0100010011\xE9\xE9\n",
         "t.hex, line 3: '\xC3\xA9\xC3\xA9' is not a valid integer value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.Text), c.Message) << c.Text;
}

TEST(IntelHexRead, EveryRecordTypeMustHaveItsChecksum) {
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {":0100000011EF\r\n", "t.hex, line 1: checksum EE expected, EF found"},
        {":0100000011ef\r\n", "t.hex, line 1: checksum EE expected, EF found"},
        {":00000001FE", "t.hex, line 1: checksum FF expected, FE found"},
        {":0000000000\r\n:020000040001F8", "t.hex, line 2: checksum F9 expected, F8 found"},
        {":020000021000ED", "t.hex, line 1: checksum EC expected, ED found"},
        {":0400000312345678E6", "t.hex, line 1: checksum E5 expected, E6 found"},
        {":04000005000000FFF7", "t.hex, line 1: checksum F8 expected, F7 found"},
        {":0100000A00FF", "t.hex, line 1: checksum F5 expected, FF found"},
        // The checksum covers the address: bytes moved to another address do not pass.
        {":0100000011EE\r\n; note\r\n:0100100011EE\r\n", "t.hex, line 3: checksum DE expected, EE found"},
        // Neither past the end of the image nor after the end record is a line left unchecked.
        {":0100400011AF\r\n", "t.hex, line 1: checksum AE expected, AF found"},
        {":00000001FF\r\n:0100000011EF", "t.hex, line 2: checksum EE expected, EF found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.Text), c.Message) << c.Text;
}

TEST(IntelHexRead, TextWithoutRecordsIsRefusedAndAMissingEndIsNoted) {
    for (const std::string& text :
         {std::string(), std::string("\r\n\r\n"), std::string("plain text\nno colon"),
          std::string("\xEF\xBB\xBF"), std::string("\0\x01\x02", 3)})
        EXPECT_EQ(ReadError(text), "t.hex: no records") << text;
    EXPECT_TRUE(ReadHex(":0100000011EE\r\n", 4).NoEndRecord);
    EXPECT_FALSE(ReadHex(":0100000011EE\r\n:00000001FF", 4).NoEndRecord);
    EXPECT_FALSE(ReadHex(":00000001FF", 4).NoEndRecord);
}

TEST(IntelHexRead, PiecesOfAnySizeReadAlike) {
    std::vector<uint8_t> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13 + i / 256);
    std::string text = IntelHexText(data.data(), static_cast<uint32_t>(data.size()));
    text.insert(0, "; header\r\n\r\n");
    const TReadResult whole = ReadHex(text, data.size());
    EXPECT_EQ(whole.Image, data);
    for (size_t piece : {1u, 2u, 3u, 7u, 44u, 4096u}) {
        const TReadResult pieces = ReadHex(text, data.size(), piece);
        EXPECT_EQ(pieces.Image, data) << piece;
    }
    // An error is found in the same line whichever the pieces.
    // The header's two lines and twelve records of 45 characters each, then a broken line 15.
    const std::string broken = text.substr(0, 12 + 12 * 45) + ":01000000G0EE\r\n";
    for (size_t piece : {0u, 1u, 5u}) {
        try {
            (void)ReadHex(broken, data.size(), piece);
            ADD_FAILURE() << "no error with pieces of " << piece;
        } catch (const EBufferFileError& error) {
            EXPECT_STREQ(error.what(), "t.hex, line 15: 'G0' is not a valid integer value");
        }
    }
}

TEST(IntelHexRead, ByteOrderMarkSelectsTheEncoding) {
    const std::string ascii = ":0200000012AB41\r\n:00000001FF";
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    for (char c : ascii) {
        utf16le += std::string{c, '\0'};
        utf16be += std::string{'\0', c};
    }
    for (const std::string& text : {ascii, "\xEF\xBB\xBF" + ascii, utf16le, utf16be}) {
        for (size_t piece : {0u, 1u, 3u}) {
            const TReadResult result = ReadHex(text, 4, piece);
            EXPECT_EQ(Stored(result.Image), BytesAt(0, {0x12, 0xAB})) << text.size() << " " << piece;
        }
    }
    // A character beyond Latin-1 in a UTF-16 file is quoted as the character it is.
    const std::string bad = std::string("\xFF\xFE:\0"
                                        "0\0"
                                        "1\0"
                                        "0\0"
                                        "0\0"
                                        "0\0"
                                        "0\0"
                                        "0\0"
                                        "0\0",
                                        20) +
                            std::string("\x2C\x4E"
                                        "1\0"
                                        "E\0"
                                        "E\0",
                                        8);
    EXPECT_EQ(ReadError(bad), "t.hex, line 1: '\xE4\xB8\xAC"
                              "1' is not a valid integer value");
}

TEST(IntelHexRead, VeryLongLinesAreNotKeptWhole) {
    // A record line followed by a megabyte of blanks and another with a megabyte of trailing text: both
    // are read from the characters that matter.
    const std::string text = ":0100000011EE" + std::string(1 << 20, ' ') + "\r\n:0100010022DC" +
                             std::string(1 << 20, 'x') + "\r\n";
    EXPECT_EQ(Stored(ReadHex(text, 4).Image), BytesAt(0, {0x11, 0x22}));
    EXPECT_EQ(Stored(ReadHex(text, 4, 65536).Image), BytesAt(0, {0x11, 0x22}));
}
