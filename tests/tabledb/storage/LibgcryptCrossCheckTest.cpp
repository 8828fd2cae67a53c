// Our ciphers against libgcrypt, an implementation written independently of ours: GOST 28147-89 with
// the same substitution table (the GOST R 34.11-94 test parameter set, OID 1.2.643.2.2.30.0), and the
// CBC and 8-bit CFB modes over Blowfish keyed from a password.

#include "TestHex.h"
#include "crypto/EncBlowfish.h"
#include "crypto/EncGost.h"
#include "crypto/PasswordDigest.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <random>

namespace {

// Wraps a libgcrypt GOST 28147-89 handle in ECB mode, keyed with the given key and set to the
// named substitution table; Encrypt encrypts one 8-byte block. The handle is owned and closed in
// the destructor.
class TGcryptGost {
public:
    explicit TGcryptGost(const TBytes& key) {
        // libgcrypt needs gcry_check_version to be called before any other call, and this call
        // initialises it.
        gcry_check_version(nullptr);
        EXPECT_EQ(gcry_cipher_open(&FHandle, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0), 0u);
        EXPECT_EQ(gcry_cipher_setkey(FHandle, key.data(), key.size()), 0u);
        // The control call takes a non-const buffer, hence the const_cast; the OID string selects
        // the substitution table both implementations are meant to share.
        EXPECT_EQ(gcry_cipher_ctl(FHandle, GCRYCTL_SET_SBOX, const_cast<char*>("1.2.643.2.2.30.0"), 0), 0u);
    }
    ~TGcryptGost() { gcry_cipher_close(FHandle); }
    TBytes Encrypt(const TBytes& block) {
        TBytes out(8);
        EXPECT_EQ(gcry_cipher_encrypt(FHandle, out.data(), out.size(), block.data(), block.size()), 0u);
        return out;
    }

private:
    gcry_cipher_hd_t FHandle = nullptr;
};

// 64 rounds of random 32-byte keys and 8-byte blocks from a fixed seed, so any mismatch repeats on
// every run; the failure message prints the key.
TEST(GostCrossCheck, AgreesWithLibgcryptOnRandomKeysAndBlocks) {
    std::mt19937 random(4357);
    for (int round = 0; round < 64; ++round) {
        TBytes key(32), block(8);
        for (auto& b : key)
            b = static_cast<std::uint8_t>(random());
        for (auto& b : block)
            b = static_cast<std::uint8_t>(random());
        TGcryptGost reference(key);
        TEnc_Gost ours;
        const TBytes iv(8, 0);
        // Our Init takes an IV even though only one block is encoded; a zero IV is passed.
        ours.Init(key, iv.data());
        TBytes mine = block;
        ours.EncodeBlock(mine.data());
        ASSERT_EQ(ToHex(mine), ToHex(reference.Encrypt(block))) << "key " << ToHex(key);
    }
}

// Encrypts the whole plaintext in one call with the given libgcrypt mode, key and IV; for CBC the
// length must be a multiple of the 8-byte block.
TBytes GcryptBlowfish(int mode, const TBytes& key, const TBytes& iv, const TBytes& plain) {
    gcry_cipher_hd_t h = nullptr;
    EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, mode, 0), 0u);
    EXPECT_EQ(gcry_cipher_setkey(h, key.data(), key.size()), 0u);
    EXPECT_EQ(gcry_cipher_setiv(h, iv.data(), iv.size()), 0u);
    TBytes out(plain.size());
    EXPECT_EQ(gcry_cipher_encrypt(h, out.data(), out.size(), plain.data(), plain.size()), 0u);
    gcry_cipher_close(h);
    return out;
}

TEST(BlowfishCrossCheck, CbcAndCfb8ModesAgreeWithLibgcrypt) {
    const char* password = "Qx8Ps7Eb8Zc2Ey0Yv1Rr";
    const auto digest = PasswordDigest(password);
    const TBytes key(digest.begin(), digest.end());
    // The IV handed to libgcrypt is eight 0xFF bytes encrypted once with plain Blowfish under the
    // digest key; InitKey below must arrive at the same key and feedback from the password alone.
    TBytes feedback(8, 0xFF);
    TEnc_Blowfish raw;
    raw.Init(key, feedback.data());
    raw.EncodeBlock(feedback.data());

    // 48 bytes is six Blowfish blocks, so CBC needs no padding and both modes encode the same
    // length.
    TBytes plain(48);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 13 + 1);
    for (auto [mode, gcryptMode] : {std::pair{TEncrypt::cmCBC, GCRY_CIPHER_MODE_CBC},
                                    std::pair{TEncrypt::cmCFB8, GCRY_CIPHER_MODE_CFB8}}) {
        TEnc_Blowfish ours;
        ours.InitKey(password);
        ours.SetMode(mode);
        TBytes stored(plain.size());
        ours.EncodeBuffer(plain.data(), stored.data(), plain.size());
        EXPECT_EQ(ToHex(stored), ToHex(GcryptBlowfish(gcryptMode, key, feedback, plain))) << int(mode);
    }
}

} // namespace
