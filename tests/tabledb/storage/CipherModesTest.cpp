// The five chaining modes: short messages, tails, the common starting feedback of every message.

#include "NqError.h"
#include "TestHex.h"
#include "crypto/EncBlowfish.h"
#include "crypto/EncGost.h"
#include "crypto/EncTwofish.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Maps the test's cipher index to a fresh, unkeyed cipher: 0 gives Blowfish, 1 gives Twofish, and
// any other value gives GOST. Callers must key it before encoding.
std::unique_ptr<TEncrypt> MakeCipher(int which) {
    switch (which) {
    case 0:
        return std::make_unique<TEnc_Blowfish>();
    case 1:
        return std::make_unique<TEnc_Twofish>();
    default:
        return std::make_unique<TEnc_Gost>();
    }
}

// Deterministic test bytes: byte i is seed*37 + i*11 + 3, cut to 8 bits. With seed 1 the first
// bytes are 40, 51, 62, and a different seed gives a different message of the same length.
TBytes Pattern(std::size_t n, int seed = 1) {
    TBytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed * 37 + i * 11 + 3);
    return out;
}

// Encodes one whole message into an output of the same length. It then calls Done so the next
// message through the same object starts from the initial feedback again; the double Encode in the
// parameterized test relies on that.
TBytes Encode(TEncrypt& cipher, const TBytes& plain) {
    TBytes out(plain.size());
    cipher.EncodeBuffer(plain.data(), out.data(), plain.size());
    cipher.Done();
    return out;
}

// Mirror of Encode: the output has the same length, and Done resets the chaining state so one
// decode does not depend on the messages before it.
TBytes Decode(TEncrypt& cipher, const TBytes& stored) {
    TBytes out(stored.size());
    cipher.DecodeBuffer(stored.data(), out.data(), stored.size());
    cipher.Done();
    return out;
}

// The block encryption of `block` under the same key, through a second, raw-keyed copy.
struct TBlockOracle {
    // A second cipher keyed with the same password as the one under test, so its single-block
    // results match that cipher's internal steps.
    std::unique_ptr<TEncrypt> Cipher;
    TBytes Feedback; // the initial feedback: E(FF..FF)
    TBlockOracle(int which, const std::string& password) : Cipher(MakeCipher(which)) {
        Cipher->InitKey(password);
        Feedback.assign(Cipher->BlockSize(), 0xFF);
        Cipher->EncodeBlock(Feedback.data());
    }
    // Takes the block by value and encrypts the copy in place, so callers' vectors, Feedback
    // included, stay unchanged across calls.
    TBytes E(TBytes block) const {
        Cipher->EncodeBlock(block.data());
        return block;
    }
};

// XORs b into a copy of a over a's length, so b must be at least as long as a; every caller passes
// equal lengths.
TBytes Xor(TBytes a, const TBytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// Copies n bytes starting at from; from + n must not exceed v's size.
TBytes Slice(const TBytes& v, std::size_t from, std::size_t n) {
    return TBytes(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
}

// The parameters are the cipher index for MakeCipher and the mode byte for SetMode.
class CipherModes : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CipherModes, EveryLengthRoundTripsAndEveryMessageStartsFromTheSameFeedback) {
    const auto [which, mode] = GetParam();
    auto cipher = MakeCipher(which);
    cipher->InitKey("Qx7Lm2Vr9Tk4Hs8Wd3Np");
    cipher->SetMode(static_cast<std::uint8_t>(mode));
    // Lengths 0 through three blocks plus one cover the empty message, tails shorter than a block,
    // exact multiples, and a tail after full blocks. That is 0..25 for 8-byte blocks and 0..49 for
    // 16-byte blocks.
    for (std::size_t n = 0; n <= 3 * cipher->BlockSize() + 1; ++n) {
        const TBytes plain = Pattern(n);
        const TBytes stored = Encode(*cipher, plain);
        // Encoding the same plaintext twice must give the same bytes, which holds only if Done
        // restores the starting feedback.
        EXPECT_EQ(Encode(*cipher, plain), stored) << "length " << n;
        EXPECT_EQ(Decode(*cipher, stored), plain) << "length " << n;
        // Below one block a mode may pass bytes through unchanged (ECB keeps a short tail as is),
        // so a difference is only required once a full block is present.
        if (n >= cipher->BlockSize()) {
            EXPECT_NE(stored, plain) << "length " << n;
        }
    }
}

// Combine yields all 15 pairs of the three ciphers and the five mode bytes 0 to 4.
INSTANTIATE_TEST_SUITE_P(AllCiphersAllModes, CipherModes,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1, 2, 3, 4)));

TEST(CipherModes, ShortMessageInModesZeroAndOneIsXoredWithTheEncryptedFeedback) {
    for (int which : {0, 1, 2})
        for (std::uint8_t mode : {0, 1}) {
            TBlockOracle oracle(which, "pw");
            auto cipher = MakeCipher(which);
            cipher->InitKey("pw");
            cipher->SetMode(mode);
            const TBytes plain = {0x41, 0x42, 0x43};
            // Expected output is the plaintext XORed with the first three bytes of the encrypted
            // initial feedback. Decoding that must return the plaintext.
            const TBytes expected = Xor(plain, Slice(oracle.E(oracle.Feedback), 0, 3));
            EXPECT_EQ(ToHex(Encode(*cipher, plain)), ToHex(expected)) << which << "/" << int(mode);
            EXPECT_EQ(Decode(*cipher, expected), plain);
        }
}

TEST(CipherModes, ModeZeroAndCbcChainAsTabled) {
    for (int which : {0, 1, 2}) {
        TBlockOracle o(which, "secret");
        const std::size_t b = o.Cipher->BlockSize();
        // Two full blocks plus a three-byte tail exercise both the chaining rule and the tail
        // rule, e.g. 19 bytes for 8-byte blocks.
        const TBytes plain = Pattern(2 * b + 3, which);
        const TBytes p1 = Slice(plain, 0, b), p2 = Slice(plain, b, b), tail = Slice(plain, 2 * b, 3);
        const TBytes& f0 = o.Feedback;

        // Mode 0: C = E(P xor F), then F = C xor F; the tail xors with E(F).
        TBytes c1 = o.E(Xor(p1, f0)), f1 = Xor(c1, f0);
        TBytes c2 = o.E(Xor(p2, f1)), f2 = Xor(c2, f1);
        TBytes mixed = c1;
        mixed.insert(mixed.end(), c2.begin(), c2.end());
        TBytes t = Xor(tail, Slice(o.E(f2), 0, 3));
        mixed.insert(mixed.end(), t.begin(), t.end());

        // Mode 1: ordinary CBC from the encrypted all-0xFF block.
        TBytes d1 = o.E(Xor(p1, f0)), d2 = o.E(Xor(p2, d1));
        TBytes cbc = d1;
        cbc.insert(cbc.end(), d2.begin(), d2.end());
        t = Xor(tail, Slice(o.E(d2), 0, 3));
        cbc.insert(cbc.end(), t.begin(), t.end());

        // Each mode runs on a fresh cipher keyed with the same password, so both start from the f0
        // the oracle computed.
        for (auto [mode, expected] : {std::pair{0, mixed}, std::pair{1, cbc}}) {
            auto cipher = MakeCipher(which);
            cipher->InitKey("secret");
            cipher->SetMode(static_cast<std::uint8_t>(mode));
            EXPECT_EQ(ToHex(Encode(*cipher, plain)), ToHex(expected)) << which << "/" << mode;
        }
    }
}

TEST(CipherModes, EcbLeavesAShortTailUnchanged) {
    // Only indexes 0 and 2, whose 8-byte blocks the slices at offset 8 assume.
    for (int which : {0, 2}) {
        TBlockOracle o(which, "k");
        auto cipher = MakeCipher(which);
        cipher->InitKey("k");
        cipher->SetMode(TEncrypt::cmECB);
        const TBytes five = Pattern(5);
        // Five bytes are less than a block, so they come back unchanged. In 13 bytes the first 8
        // are one encrypted block and the last 5 pass through.
        EXPECT_EQ(Encode(*cipher, five), five);
        const TBytes thirteen = Pattern(13);
        const TBytes stored = Encode(*cipher, thirteen);
        EXPECT_EQ(Slice(stored, 0, 8), o.E(Slice(thirteen, 0, 8)));
        EXPECT_EQ(Slice(stored, 8, 5), Slice(thirteen, 8, 5));
    }
}

TEST(CipherModes, EightBitFeedbackModesWorkBytewise) {
    for (int which : {0, 1, 2}) {
        TBlockOracle o(which, "abc");
        const std::size_t b = o.Cipher->BlockSize();
        const TBytes plain = Pattern(b + 5, which);
        TBytes cfb(plain.size()), ofb(plain.size());
        TBytes fc = o.Feedback, fo = o.Feedback;
        // Reference for modes 2 and 3. Each byte uses the first byte of E(feedback), then the
        // register drops its first byte. It appends the ciphertext byte for mode 2 and the
        // keystream byte for mode 3.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const std::uint8_t sc = o.E(fc)[0], so = o.E(fo)[0];
            cfb[i] = plain[i] ^ sc;
            ofb[i] = plain[i] ^ so;
            fc.erase(fc.begin());
            fc.push_back(cfb[i]);
            fo.erase(fo.begin());
            fo.push_back(so);
        }
        for (auto [mode, expected] : {std::pair{2, cfb}, std::pair{3, ofb}}) {
            auto cipher = MakeCipher(which);
            cipher->InitKey("abc");
            cipher->SetMode(static_cast<std::uint8_t>(mode));
            EXPECT_EQ(ToHex(Encode(*cipher, plain)), ToHex(expected)) << which << "/" << mode;
        }
    }
}

TEST(CipherModes, UnkeyedCipherNamesItsClass) {
    TEnc_Twofish cipher;
    TBytes data(16);
    // An unkeyed cipher must throw ENqCipherError from EncodeBuffer, and the message must name the
    // concrete class; reaching FAIL means it encoded without a key.
    try {
        cipher.EncodeBuffer(data.data(), data.data(), data.size());
        FAIL() << "no error";
    } catch (const ENqCipherError& e) {
        EXPECT_STREQ(e.what(), "TEnc_Twofish is not initialized call Init() or InitKey() before.");
    }
}

TEST(CipherModes, DifferentPasswordsGiveDifferentBytes) {
    for (int which : {0, 1, 2}) {
        // Without SetMode, two passwords must still give different ciphertext for the same 20
        // bytes under each cipher.
        auto a = MakeCipher(which), b = MakeCipher(which);
        a->InitKey("one");
        b->InitKey("two");
        const TBytes plain = Pattern(20);
        EXPECT_NE(Encode(*a, plain), Encode(*b, plain));
    }
}

} // namespace
