// The hash and the three block ciphers against published test vectors, and the digest text.

#include "TestHex.h"
#include "crypto/EncBlowfish.h"
#include "crypto/EncGost.h"
#include "crypto/EncTwofish.h"
#include "crypto/HashCrc32.h"
#include "crypto/HashSha.h"
#include "crypto/PasswordDigest.h"

#include <gtest/gtest.h>

namespace {

// Checks one short input and one of a million 'a' bytes, so padding after many full blocks is
// exercised.
TEST(HashSha, PublishedVectorsOfTheOriginalSha) {
    struct Case {
        std::string Input;
        const char* Digest;
    };
    const Case cases[] = {
        {"abc", "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880"},
        {std::string(1000000, 'a'), "3232AFFA48628A26653B5AAA44541FD90D690603"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(THash_SHA::Digest(BytesOf(c.Input))), c.Digest) << c.Input.substr(0, 10);
}

TEST(HashSha, PiecewiseCalcEqualsOneCall) {
    const TBytes data = BytesOf(std::string(200, 'x') + "tail");
    THash_SHA hash;
    // The 204 bytes are fed in 7-byte slices, the last being 1 byte. The result must equal the
    // one-call digest, so Calc must carry partial blocks across calls until Done.
    for (std::size_t i = 0; i < data.size(); i += 7)
        hash.Calc(std::span(data).subspan(i, std::min<std::size_t>(7, data.size() - i)));
    hash.Done();
    EXPECT_EQ(hash.DigestKey(), THash_SHA::Digest(data));
}

TEST(HashCrc32, StandardCheckValue) {
    // 0xCBF43926 is the usual CRC-32 check value for "123456789".
    EXPECT_EQ(THash_CRC32::Digest(BytesOf("123456789")), 0xCBF43926u);
}

TEST(DigestText, DropsTrailingZeroSextetsOfEachGroup) {
    struct Case {
        const char* Hex;
        const char* Text;
    };
    // Zero groups are skipped only up to the first nonzero group: in the last full row, 000000
    // adds nothing and FFFFFF gives ////.
    const Case cases[] = {
        {"0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880", "AWN7yZMHBe36cXu/YQkZg/Ez+Q="},
        {"000000", ""},     // an all-zero group emits nothing
        {"010000", "AQ"},   // standard Base64: AQAA
        {"000001", "AAAB"}, // leading zero sextets are kept
        {"FF", "/w=="},     // one trailing byte: "==" whatever was emitted
        {"FFFF", "//8="},   // two trailing bytes: "="
        {"000000FFFFFF", "////"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestText(FromHex(c.Hex)), c.Text) << c.Hex;
}

TEST(DigestText, PasswordDigestOfAbcAndOfNothing) {
    // The password's digest text equals the DigestText of its SHA digest, as the first DigestText
    // row shows.
    EXPECT_EQ(PasswordDigestText("abc"), "AWN7yZMHBe36cXu/YQkZg/Ez+Q=");
    EXPECT_EQ(ToHex(PasswordDigest("")), ToHex(THash_SHA::Digest({})));
}

TEST(DigestText, DoubleByteCharactersCountOneBytePerCodeUnit) {
    // "中文" is four bytes in GBK but two UTF-16 code units: only the first two bytes are digested.
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    // Only as many code-page bytes as the password has UTF-16 code units are hashed. "a中" is two
    // units, so of the three bytes 61 D6 D0 only 61 D6 are digested.
    EXPECT_EQ(ToHex(PasswordDigest("\xE4\xB8\xAD\xE6\x96\x87")),
              ToHex(THash_SHA::Digest(BytesOf(gbk.substr(0, 2)))));
    EXPECT_EQ(ToHex(PasswordDigest("a\xE4\xB8\xAD")), ToHex(THash_SHA::Digest(BytesOf("a\xD6"))));
}

struct BlockVector {
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

// For each vector this builds a fresh cipher with the extra constructor arguments. It keys it
// through Init with a zero IV of one block, checks the in-place EncodeBlock result, then checks
// that DecodeBlock restores the plaintext.
template <typename TCipher, typename... Args>
void CheckBlockVectors(std::initializer_list<BlockVector> vectors, Args... args) {
    for (const auto& v : vectors) {
        TCipher cipher(args...);
        const TBytes key = FromHex(v.Key);
        const TBytes iv(cipher.BlockSize(), 0);
        cipher.Init(key, iv.data());
        TBytes block = FromHex(v.Plain);
        cipher.EncodeBlock(block.data());
        EXPECT_EQ(ToHex(block), v.Cipher) << v.Key;
        cipher.DecodeBlock(block.data());
        EXPECT_EQ(ToHex(block), v.Plain) << v.Key;
    }
}

TEST(Blowfish, PublishedVectors) {
    CheckBlockVectors<TEnc_Blowfish>({
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    });
}

TEST(Twofish, PublishedVectorsOfThePublishedCipher) {
    // Key lengths of 16, 24 and 32 bytes. The second row encrypts the first row's ciphertext under
    // the same key.
    CheckBlockVectors<TEnc_Twofish>(
        {
            {"00000000000000000000000000000000", "00000000000000000000000000000000",
             "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
            {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A",
             "D491DB16E7B1C39E86CB086B789F5419"},
            {"0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
             "CFD1D2E5A9BE9CDF501F13B892BD2248"},
            {"0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
             "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
        },
        TTwofishVariant::tvPublished);
}

TEST(Twofish, EngineVariantVector) {
    // Derived with twofish_reference.py, a separate round-by-round implementation of the variant.
    CheckBlockVectors<TEnc_Twofish>(
        {{"0123456789ABCDEFFEDCBA987654321000112233", "00112233445566778899AABBCCDDEEFF",
          "E0941676A4CD83FCEE06BD9BB6F90E7C"}},
        TTwofishVariant::tvEngine);
}

// Over 16 patterned blocks the two variants must disagree, the engine variant must change each
// block, and its DecodeBlock must undo its EncodeBlock.
TEST(Twofish, EngineVariantDiffersFromThePublishedCipherAndInvertsItself) {
    const TBytes key = FromHex("0123456789ABCDEFFEDCBA987654321000112233");
    const TBytes iv(16, 0);
    TEnc_Twofish published(TTwofishVariant::tvPublished), engine(TTwofishVariant::tvEngine);
    published.Init(key, iv.data());
    engine.Init(key, iv.data());
    for (int seed = 0; seed < 16; ++seed) {
        TBytes block(16);
        for (int i = 0; i < 16; ++i)
            block[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
        TBytes a = block, b = block;
        published.EncodeBlock(a.data());
        engine.EncodeBlock(b.data());
        EXPECT_NE(a, b);
        EXPECT_NE(b, block);
        engine.DecodeBlock(b.data());
        EXPECT_EQ(b, block);
    }
}

TEST(Twofish, KeyIsPaddedWithZerosToTheNextLength) {
    // A 20-byte key acts as the same key padded to 24 bytes.
    const TBytes key20 = FromHex("0123456789ABCDEFFEDCBA987654321000112233");
    TBytes key24 = key20;
    key24.resize(24, 0);
    // The padding rule is checked for both variants with one fixed block.
    for (auto variant : {TTwofishVariant::tvPublished, TTwofishVariant::tvEngine}) {
        TEnc_Twofish a(variant), b(variant);
        const TBytes iv(16, 0);
        a.Init(key20, iv.data());
        b.Init(key24, iv.data());
        TBytes x(16, 0x5A), y(16, 0x5A);
        a.EncodeBlock(x.data());
        b.EncodeBlock(y.data());
        EXPECT_EQ(x, y);
    }
}

TEST(Gost, VectorCheckedAgainstAnIndependentImplementation) {
    // Derived with libgcrypt's GOST 28147-89 and the test parameter set (see LibgcryptCrossCheckTest).
    CheckBlockVectors<TEnc_Gost>({
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", "0123456789ABCDEF",
         "619A8ED3209C803A"},
    });
}

// A 20-byte key must act like its zero extension to 32 bytes. Encryption must change the block,
// and decoding must restore it.
TEST(Gost, RoundTripAndKeyExtension) {
    const TBytes key20 = FromHex("00112233445566778899AABBCCDDEEFF01234567");
    TBytes key32 = key20;
    key32.resize(32, 0);
    TEnc_Gost a, b;
    const TBytes iv(8, 0);
    a.Init(key20, iv.data());
    b.Init(key32, iv.data());
    TBytes x = FromHex("0102030405060708"), y = x;
    a.EncodeBlock(x.data());
    b.EncodeBlock(y.data());
    EXPECT_EQ(x, y);
    EXPECT_NE(ToHex(x), "0102030405060708");
    a.DecodeBlock(x.data());
    EXPECT_EQ(ToHex(x), "0102030405060708");
}

} // namespace
