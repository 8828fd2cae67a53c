// Blob framing of the "ZLIB" algorithm: length prefix, stored form for data that does not shrink,
// level mapping, and damaged input.

#include "NqError.h"
#include "TestHex.h"
#include "crypto/CompAlgoZlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Level byte 1 is the default, which LevelBytes shows maps to zlib's default level.
TBytes Compress(const TBytes& data, std::uint8_t level = 1) {
    TCompAlgo_Zlib algo(nullptr);
    algo.SetLevel(level);
    return algo.EncodeStream(data);
}

// A fresh algorithm object for each call, so no state carries over from Compress.
TBytes Decompress(const TBytes& data) {
    TCompAlgo_Zlib algo(nullptr);
    return algo.DecodeStream(data);
}

TEST(ZlibFraming, RepetitiveDataIsLengthThenZlibStream) {
    const TBytes data(100, 'A');
    const TBytes stored = Compress(data);
    ASSERT_GT(stored.size(), 6u);
    // The first four bytes hold the uncompressed length as a little-endian int32, here 100; the
    // zlib stream starts at byte 4.
    EXPECT_EQ(GetLEInt32(stored.data()), 100);
    EXPECT_EQ(stored[4], 0x78); // zlib header, 32 KiB window, deflate
    // zlib requires the two header bytes, read as a big-endian 16-bit number, to be a multiple of
    // 31.
    EXPECT_EQ(((stored[4] << 8) | stored[5]) % 31, 0);
    EXPECT_LT(stored.size(), data.size());

    // The level byte 1 stands for zlib's default level.
    TBytes reference(compressBound(100));
    uLongf size = reference.size();
    ASSERT_EQ(compress2(reference.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    reference.resize(size);
    EXPECT_EQ(TBytes(stored.begin() + 4, stored.end()), reference);

    EXPECT_EQ(Decompress(stored), data);
}

TEST(ZlibFraming, DataThatDoesNotShrinkIsStoredAfterMinusItsLength) {
    const TBytes data = {0x9C, 0x01, 0xF7};
    const TBytes stored = Compress(data);
    // Data that does not shrink is stored raw after the negated length: FDFFFFFF is -3
    // little-endian, then 9C 01 F7 unchanged.
    EXPECT_EQ(ToHex(stored), "FDFFFFFF9C01F7");
    EXPECT_EQ(Decompress(stored), data);
}

TEST(ZlibFraming, EmptyStaysEmpty) {
    EXPECT_TRUE(Compress({}).empty());
    EXPECT_TRUE(Decompress({}).empty());
}

TEST(ZlibFraming, LevelBytes) {
    struct Case {
        std::uint8_t Level;
        int Zlib;
    };
    // Mapping as tabled: 0 to 9, 1 to the default, 2 and 3 to 1, and 4 and above (255 included) to
    // 0.
    for (const auto& c :
         {Case{0, 9}, Case{1, Z_DEFAULT_COMPRESSION}, Case{2, 1}, Case{3, 1}, Case{4, 0}, Case{255, 0}})
        EXPECT_EQ(TCompAlgo_Zlib::ZlibLevel(c.Level), c.Zlib) << int(c.Level);
    // Level byte 4 means zlib level 0: no compression, so the stored form is used.
    const TBytes data(100, 'A');
    // zlib level 0 cannot shrink the data, so the prefix is -100 and the raw bytes follow.
    EXPECT_EQ(GetLEInt32(Compress(data, 4).data()), -100);
    EXPECT_EQ(Decompress(Compress(data, 0)), data);
}

TEST(ZlibFraming, DamagedInputFailsCleanly) {
    const TBytes good = Compress(TBytes(5000, 'z'));
    struct Case {
        const char* Name;
        TBytes Input;
    };
    // The cases are a half stream, a length of 6000 over 5000 real bytes, a 2 GiB claim, a
    // non-zlib body, and two bytes too short for a prefix. Each must throw ENqDBError.
    TBytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    TBytes tooLong = good;
    PutLE32(tooLong.data(), 6000);
    TBytes huge = good;
    PutLE32(huge.data(), 0x7FFFFFFF);
    TBytes garbage = {0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    for (const auto& c :
         {Case{"truncated", truncated}, Case{"announces more", tooLong}, Case{"announces 2 GiB", huge},
          Case{"not zlib", garbage}, Case{"no length", {1, 2}}})
        EXPECT_THROW((void)Decompress(c.Input), ENqDBError) << c.Name;
}

TEST(ZlibFraming, TakesExactlyTheAnnouncedLength) {
    TBytes stored = Compress(TBytes(300, 'q'));
    // Lowering the prefix to 200 makes the decoder return only the first 200 of the 300 bytes.
    PutLE32(stored.data(), 200);
    EXPECT_EQ(Decompress(stored), TBytes(200, 'q'));
}

} // namespace
