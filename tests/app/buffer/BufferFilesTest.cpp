#include "BufferFiles.h"
#include "BufferTestSupport.h"
#include "EBufferFileError.h"

#include <gtest/gtest.h>

namespace {

const std::string Warning = "文件长度超出范围, 超出部份将被忽略!";

class BufferFiles : public ::testing::Test {
protected:
    // Loads Name into the editor, collecting the warnings shown.
    void Load(THexEditorCore& Editor, const std::string& Name, uint32_t BufferSize) {
        LoadBufferFile(Editor, Name, BufferSize, Warning,
                       [this](const std::string& Text) { Warnings.push_back(Text); });
    }

    TTempFolder Folder;
    std::vector<std::string> Warnings;
};

std::string Pattern(size_t Size, uint8_t Seed) {
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < Size; ++i)
        bytes[i] = static_cast<char>(Seed + i * 3);
    return bytes;
}

// The buffer after a user edit: modified, with a change mark and an undo step, caret on byte 5.
std::unique_ptr<THexEditorCoreEx> EditedBuffer(int Size) {
    auto editor = MakeBuffer(Size, 0x5A);
    editor->ChangeByte(0x5A, 0x01, 5);
    editor->MoveCaretTo(5);
    return editor;
}

} // namespace

TEST_F(BufferFiles, BinaryLengths) {
    const struct {
        size_t FileLength;
        size_t Stored;
        size_t WarningsShown;
    } cases[] = {{0, 0, 0}, {5, 5, 0}, {16, 16, 0}, {17, 16, 1}, {4096, 16, 1}};
    for (const auto& c : cases) {
        Warnings.clear();
        const std::string name = Folder.File("image.bin");
        const std::string content = Pattern(c.FileLength, 0x10);
        WriteFileBytes(name, content);
        auto editor = EditedBuffer(16);
        Load(*editor, name, 16);

        std::vector<uint8_t> expected(16, 0x5A);
        expected[5] = 0x01;
        std::copy_n(content.begin(), c.Stored, expected.begin());
        EXPECT_EQ(Bytes(*editor), expected) << c.FileLength;
        EXPECT_EQ(Warnings.size(), c.WarningsShown) << c.FileLength;
        for (const std::string& shown : Warnings)
            EXPECT_EQ(shown, Warning);
        // Loaded means unmodified, no marks or history, caret on the first byte.
        EXPECT_FALSE(editor->DataModified()) << c.FileLength;
        EXPECT_FALSE(editor->HasChangeMark(5)) << c.FileLength;
        EXPECT_FALSE(editor->UndoAvailable()) << c.FileLength;
        EXPECT_EQ(editor->CaretPosition(), 0) << c.FileLength;
    }
}

TEST_F(BufferFiles, EndlessBinaryFileIsReadOnlyAsFarAsTheBuffer) {
    auto editor = MakeBuffer(4096, 0x77);
    Load(*editor, "/dev/zero", 4096);
    EXPECT_EQ(Bytes(*editor), std::vector<uint8_t>(4096, 0x00));
    EXPECT_EQ(Warnings, std::vector<std::string>{Warning});
}

TEST_F(BufferFiles, IntelHexNamesInAnyCaseAreReadAsIntelHex) {
    for (const char* name : {"FIRMWARE.HEX", "a.Hex", "a.hex"}) {
        WriteFileBytes(Folder.File(name), ":0200000041429B\r\n:00000001FF");
        auto editor = MakeBuffer(4);
        Load(*editor, Folder.File(name), 4);
        EXPECT_EQ(Bytes(*editor), (std::vector<uint8_t>{0x41, 0x42, 0xFF, 0xFF})) << name;
    }
    // The same text under a binary name is taken byte for byte.
    WriteFileBytes(Folder.File("a.hex.bak"), ":0200");
    auto editor = MakeBuffer(4);
    Load(*editor, Folder.File("a.hex.bak"), 4);
    EXPECT_EQ(Bytes(*editor), (std::vector<uint8_t>{':', '0', '2', '0'}));
}

TEST_F(BufferFiles, IntelHexPastTheEndWarnsOnceAfterStoring) {
    const std::string name = Folder.File("long.hex");
    WriteFileBytes(name, ":0400020001020304F0\r\n:0400100001020304E2\r\n:00000001FF");
    auto editor = MakeBuffer(4, 0x5A);
    editor->ChangeByte(0x5A, 0x77, 0);
    Load(*editor, name, 4);
    EXPECT_EQ(Bytes(*editor), (std::vector<uint8_t>{0x77, 0x5A, 0x01, 0x02}));
    EXPECT_EQ(Warnings, std::vector<std::string>{Warning});
    EXPECT_FALSE(editor->DataModified());
}

TEST_F(BufferFiles, MalformedIntelHexChangesNothing) {
    const std::string name = Folder.File("bad.hex");
    // Good records first, then one past the end, then a broken one.
    WriteFileBytes(name, ":0400000001020304F2\r\n:01001000AA45\r\n:02000200ZZ0000\r\n");
    auto editor = EditedBuffer(8);
    const std::vector<uint8_t> before = Bytes(*editor);
    try {
        Load(*editor, name, 8);
        FAIL() << "no error";
    } catch (const EBufferFileError& error) {
        EXPECT_EQ(std::string(error.what()), name + ", line 3: 'ZZ' is not a valid integer value");
    }
    EXPECT_EQ(Bytes(*editor), before);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_TRUE(editor->DataModified());
    EXPECT_TRUE(editor->HasChangeMark(5));
    EXPECT_TRUE(editor->UndoAvailable());
    EXPECT_EQ(editor->CaretPosition(), 5);
}

TEST_F(BufferFiles, MissingFileIsAnErrorNamingIt) {
    for (const char* leaf : {"missing.bin", "missing.hex"}) {
        auto editor = EditedBuffer(8);
        const std::string name = Folder.File(leaf);
        try {
            Load(*editor, name, 8);
            FAIL() << "no error for " << leaf;
        } catch (const EBufferFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open file \"" + name + "\". No such file or directory");
        }
        EXPECT_TRUE(editor->DataModified());
    }
}

TEST_F(BufferFiles, SaveAndLoadRoundTrip) {
    // 256 KiB crosses three 64 KiB boundaries; 1000 bytes end in a short record.
    for (int size : {256 * 1024, 1000, 16}) {
        for (const char* leaf : {"round.hex", "round.bin", "ROUND.HEX"}) {
            const std::string name = Folder.File(leaf);
            const std::string content = Pattern(static_cast<size_t>(size), 0x21);
            auto source = MakeBuffer(size);
            source->WriteRange(content.data(), 0, size);
            ASSERT_TRUE(source->DataModified());
            SaveBufferFile(*source, name, static_cast<uint32_t>(size));
            EXPECT_FALSE(source->DataModified()) << leaf;

            auto target = MakeBuffer(size, 0x00);
            Load(*target, name, static_cast<uint32_t>(size));
            EXPECT_EQ(Bytes(*target), Bytes(*source)) << size << " " << leaf;
            EXPECT_TRUE(Warnings.empty());
        }
    }
}

TEST_F(BufferFiles, SavedIntelHexEndsWithoutLineEnd) {
    auto editor = MakeBuffer(256 * 1024);
    const std::string name = Folder.File("chip.hex");
    SaveBufferFile(*editor, name, 256 * 1024);
    const std::string text = ReadFileBytes(name);
    EXPECT_TRUE(text.ends_with("\r\n:00000001FF"));
    EXPECT_NE(text.find("\r\n:020000040001F9\r\n:10000000"), std::string::npos);
    EXPECT_NE(text.find("\r\n:020000040003F7\r\n:10000000"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(name).size(), 16384u * 45 + 3 * 17 + 11);
}

TEST_F(BufferFiles, SaveIntoAMissingFolderFailsWithTheReason) {
    auto editor = EditedBuffer(16);
    const std::string name = Folder.File("no/such/folder/x.hex");
    try {
        SaveBufferFile(*editor, name, 16);
        FAIL() << "no error";
    } catch (const EBufferFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + name + "\". No such file or directory");
    }
    EXPECT_TRUE(editor->DataModified());
}

TEST_F(BufferFiles, ConvertFillsWhatTheFileDoesNotCover) {
    const std::string hex = Folder.File("part.hex");
    WriteFileBytes(hex, ":020004001234B4\r\n:00000001FF");
    const std::string bin = Folder.File("whole.bin");
    ConvertBufferFile(hex, bin, 8, 0xFF, Warning,
                      [this](const std::string& Text) { Warnings.push_back(Text); });
    EXPECT_EQ(ReadFileBytes(bin), std::string("\xFF\xFF\xFF\xFF\x12\x34\xFF\xFF", 8));

    const std::string back = Folder.File("back.hex");
    ConvertBufferFile(bin, back, 6, 0x00, Warning,
                      [this](const std::string& Text) { Warnings.push_back(Text); });
    EXPECT_EQ(ReadFileBytes(back), ":06000000FFFFFFFF1234B8\r\n:00000001FF");
    EXPECT_EQ(Warnings, std::vector<std::string>{Warning}); // 8 bytes into 6
}

namespace {

// One Intel HEX record with its checksum.
std::string HexRecord(uint8_t Type, uint16_t Address, const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(Data.size()), static_cast<uint8_t>(Address >> 8),
                               static_cast<uint8_t>(Address), Type};
    bytes.insert(bytes.end(), Data.begin(), Data.end());
    uint8_t sum = 0;
    std::string line = ":";
    char digits[3];
    for (const uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
        sum = static_cast<uint8_t>(sum + b);
    }
    std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(-sum));
    return line + digits + "\r\n";
}

std::string LinearAddress(uint16_t Upper) {
    return HexRecord(0x04, 0, {static_cast<uint8_t>(Upper >> 8), static_cast<uint8_t>(Upper)});
}

} // namespace

// Extended linear address records reach every byte of a 256 MiB chip; the 16 MiB boundary is no seam.
TEST_F(BufferFiles, IntelHexReachesTheLastByteOf256MiB) {
    constexpr uint32_t size = 256u * 1024 * 1024;
    const std::string name = Folder.File("large.hex");
    WriteFileBytes(name, LinearAddress(0x00FF) + HexRecord(0, 0xFFFE, {0xAA, 0xBB}) + LinearAddress(0x0100) +
                             HexRecord(0, 0x0000, {0xCC, 0xDD}) + LinearAddress(0x0FFF) +
                             HexRecord(0, 0xFFFE, {0xEE, 0x5A}) + LinearAddress(0x1000) +
                             HexRecord(0, 0x0000, {0x11}) + ":00000001FF");
    auto editor = MakeBuffer(static_cast<int>(size), 0xFF);
    Load(*editor, name, size);
    const std::pair<uint32_t, uint8_t> expected[] = {
        {0x00FFFFFE, 0xAA}, {0x00FFFFFF, 0xBB}, {0x01000000, 0xCC}, {0x01000001, 0xDD},
        {0x0FFFFFFE, 0xEE}, {0x0FFFFFFF, 0x5A}, {0x00FFFFFD, 0xFF}, {0x00000000, 0xFF}};
    for (const auto& [address, value] : expected)
        EXPECT_EQ(editor->GetByte(static_cast<int>(address)), value) << std::hex << address;
    EXPECT_EQ(Warnings, std::vector<std::string>{Warning}) << "the byte at 256 MiB lies past the chip";
}

TEST_F(BufferFiles, BinaryRoundTripOfA32MiBChip) {
    constexpr int size = 32 * 1024 * 1024;
    const std::string name = Folder.File("large.bin");
    const std::string content = Pattern(static_cast<size_t>(size), 0x07);
    auto source = MakeBuffer(size);
    source->WriteRange(content.data(), 0, size);
    SaveBufferFile(*source, name, static_cast<uint32_t>(size));
    auto target = MakeBuffer(size, 0x00);
    Load(*target, name, static_cast<uint32_t>(size));
    EXPECT_TRUE(Bytes(*target) == Bytes(*source)) << "the 32 MiB image came back different";
    EXPECT_TRUE(Warnings.empty());
}
