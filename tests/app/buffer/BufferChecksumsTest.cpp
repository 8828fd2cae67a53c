#include "BufferChecksums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Lines(const std::string& Bytes) {
    return ChecksumLines(ComputeChecksums(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
}

// The first word a command prints for a file.
std::string FirstWord(const std::string& Command) {
    std::string word;
    if (std::FILE* pipe = ::popen(Command.c_str(), "r")) {
        for (int c; (c = std::fgetc(pipe)) != EOF && c != ' ' && c != '\n';)
            word += static_cast<char>(c);
        ::pclose(pipe);
    }
    return word;
}

} // namespace

TEST(BufferChecksums, KnownValues) {
    EXPECT_EQ(Lines(""), "crc32 00000000\n"
                         "sha256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
                         "sum16 0000\n");
    EXPECT_EQ(Lines("123456789"), "crc32 CBF43926\n"
                                  "sha256 15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225\n"
                                  "sum16 01DD\n");
    // The sum wraps at 16 bits: 300 bytes of 0xFF are 76500 = 0x12AD4.
    EXPECT_TRUE(Lines(std::string(300, '\xFF')).ends_with("sum16 2AD4\n"));
}

TEST(BufferChecksums, SameAsSha256sumOfTheSameBytes) {
    if (std::system("sha256sum --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sha256sum is not installed";
    std::string bytes(3 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 977);
    const std::string path = std::filesystem::temp_directory_path() /
                             ("vellcrest-checksum-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string lines = Lines(bytes);
    EXPECT_NE(lines.find("\nsha256 " + FirstWord("sha256sum '" + path + "'") + "\n"), std::string::npos);
    // crc32 of libarchive-zip-perl prints zlib's CRC-32 in lower case, when it is there.
    if (std::system("crc32 /dev/null > /dev/null 2>&1") == 0) {
        std::string crc = FirstWord("crc32 '" + path + "'");
        for (char& c : crc)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lines.starts_with("crc32 " + crc + "\n")) << crc;
    }
    std::filesystem::remove(path);
}

// The sums of data added in pieces of any size, an empty one too, are those of the whole; reading them
// midway does not disturb the pieces after.
TEST(BufferChecksums, PiecesAddUpToTheWhole) {
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::string whole = ChecksumLines(ComputeChecksums(data, bytes.size()));
    for (size_t piece : {size_t{1}, size_t{63}, size_t{4096}, size_t{65537}, bytes.size()}) {
        TChecksumAccumulator sums;
        sums.Add(data, 0);
        for (size_t done = 0; done < bytes.size(); done += piece) {
            sums.Add(data + done, std::min(piece, bytes.size() - done));
            if (done == 0) {
                const size_t first = std::min(piece, bytes.size());
                EXPECT_EQ(ChecksumLines(sums.Sums()), ChecksumLines(ComputeChecksums(data, first)));
            }
        }
        EXPECT_EQ(ChecksumLines(sums.Sums()), whole) << "pieces of " << piece;
    }
}
