/*
 * Implements Twofish on 16-byte blocks of four little-endian words. SetupKey fills 40 subkeys in
 * FK and four 256-word tables FS, each one the key-dependent substitution for one byte position
 * already multiplied by its MDS column, so G is four lookups XORed together. The q permutations
 * are built into kQ at compile time, and all field products go through GfMul.
 */
#include "crypto/EncTwofish.h"

#include "NqBytes.h"

#include <algorithm>

namespace {

// The 4-bit tables from which the two fixed permutations q0 and q1 are built.
constexpr std::uint8_t kQ0T[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
};
constexpr std::uint8_t kQ1T[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
};

// Rotates a 4-bit value right by one: 0x1 becomes 0x8, and 0x3 becomes 0x9.
constexpr std::uint8_t Ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

// Splits x into nibbles a and b, mixes them twice through table pairs t[0],t[1] and t[2],t[3],
// with t[3] giving the high nibble.
constexpr std::uint8_t QPermute(const std::uint8_t (&t)[4][16], std::uint8_t x) {
    std::uint8_t a = x >> 4, b = x & 0xF;
    std::uint8_t a1 = a ^ b;
    std::uint8_t b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 0xF);
    std::uint8_t a2 = t[0][a1], b2 = t[1][b1];
    std::uint8_t a3 = a2 ^ b2;
    std::uint8_t b3 = static_cast<std::uint8_t>((a2 ^ Ror4(b2) ^ (a2 << 3)) & 0xF);
    return static_cast<std::uint8_t>(t[3][b3] << 4 | t[2][a3]);
}

struct TQTables {
    std::uint8_t Q[2][256];
    constexpr TQTables() : Q{} {
        for (int i = 0; i < 256; ++i) {
            Q[0][i] = QPermute(kQ0T, static_cast<std::uint8_t>(i));
            Q[1][i] = QPermute(kQ1T, static_cast<std::uint8_t>(i));
        }
    }
};
constexpr TQTables kQ;

// Multiplication in GF(2^8) modulo the given primitive polynomial.
constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b, unsigned poly) {
    unsigned r = 0, x = a;
    // Shift-and-add: each set bit of b adds the current x, and x is reduced by poly whenever it
    // reaches bit 8. Example: GfMul(0x80, 0x02, 0x169) shifts 0x80 to 0x100, reduces that to 0x69
    // and returns 0x69.
    for (; b != 0; b >>= 1) {
        if (b & 1)
            r ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= poly;
    }
    return static_cast<std::uint8_t>(r);
}

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;
constexpr std::uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};
constexpr std::uint8_t kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// Column `column` of the MDS matrix times the byte y, as a little-endian word.
std::uint32_t MdsColumn(int column, std::uint8_t y) {
    std::uint32_t word = 0;
    for (int row = 0; row < 4; ++row)
        word |= std::uint32_t{GfMul(kMds[row][column], y, kMdsPoly)} << (8 * row);
    return word;
}

std::uint8_t ByteOf(std::uint32_t word, int i) {
    return static_cast<std::uint8_t>(word >> (8 * i));
}

// The q permutations applied to byte position i before each key word, outermost key word last.
constexpr int kQOrder[5][4] = {
    {1, 0, 1, 0}, // after the word of L[0] (last stage)
    {0, 0, 1, 1}, // before L[0]
    {0, 1, 0, 1}, // before L[1]
    {1, 1, 0, 0}, // before L[2]
    {1, 0, 0, 1}, // before L[3]
};

// The substitution half of h for byte position i: x through the q chain keyed by the words of L.
std::uint8_t HByte(std::uint8_t x, int i, const std::uint32_t* list, int k) {
    // With k words the byte passes k keyed stages, the word of L[k-1] first, and then the final
    // fixed q; k is 2, 3 or 4, picking the rows of kQOrder from k down to 0.
    for (int stage = k; stage >= 1; --stage)
        x = kQ.Q[kQOrder[stage][i]][x] ^ ByteOf(list[stage - 1], i);
    return kQ.Q[kQOrder[0][i]][x];
}

std::uint32_t H(std::uint32_t x, const std::uint32_t* list, int k) {
    std::uint32_t z = 0;
    // The MDS product is linear over XOR, so it equals the XOR of column i times each substituted
    // byte i.
    for (int i = 0; i < 4; ++i)
        z ^= MdsColumn(i, HByte(ByteOf(x, i), i, list, k));
    return z;
}

} // namespace

void TEnc_Twofish::SetupKey(std::span<const std::uint8_t> key) {
    // The key is padded with zero bytes to 16, 24 or 32 bytes.
    std::uint8_t padded[32] = {};
    std::copy(key.begin(), key.end(), padded);
    // Example: a 20-byte key gives k = 3, so 24 padded bytes feed three words each of me, mo and
    // s; keys of 16 bytes or fewer give k = 2.
    const int k = key.size() <= 16 ? 2 : key.size() <= 24 ? 3 : 4;

    std::uint32_t me[4] = {}, mo[4] = {}, s[4] = {};
    for (int i = 0; i < k; ++i) {
        // Each 8-byte key chunk gives one even word for me and one odd word for mo, and its RS
        // product modulo 0x14D gives one S-box key word.
        me[i] = GetLE32(padded + 8 * i);
        mo[i] = GetLE32(padded + 8 * i + 4);
        std::uint32_t word = 0;
        for (int row = 0; row < 4; ++row) {
            std::uint8_t v = 0;
            for (int col = 0; col < 8; ++col)
                v ^= GfMul(kRs[row][col], padded[8 * i + col], kRsPoly);
            word |= std::uint32_t{v} << (8 * row);
        }
        // The S-box key words are used in reverse order.
        s[k - 1 - i] = word;
    }

    constexpr std::uint32_t rho = 0x01010101u;
    // Subkey pair i uses h of the repeated byte 2i for a and 2i+1 for b, keyed by me and mo; for
    // example, i = 3 feeds 0x06060606 and 0x07070707. The second word of each pair depends on
    // FVariant.
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = H(2 * i * rho, me, k);
        const std::uint32_t b = RotL32(H((2 * i + 1) * rho, mo, k), 8);
        FK[2 * i] = a + b;
        FK[2 * i + 1] =
            FVariant == TTwofishVariant::tvEngine ? RotL32(a + (b >> 1), 9) : RotL32(a + 2 * b, 9);
    }

    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 256; ++x)
            FS[i][x] = MdsColumn(i, HByte(static_cast<std::uint8_t>(x), i, s, k));

    std::fill(std::begin(padded), std::end(padded), 0);
    std::fill(std::begin(s), std::end(s), 0);
    std::fill(std::begin(me), std::end(me), 0);
    std::fill(std::begin(mo), std::end(mo), 0);
}

std::uint32_t TEnc_Twofish::G(std::uint32_t x) const {
    return FS[0][ByteOf(x, 0)] ^ FS[1][ByteOf(x, 1)] ^ FS[2][ByteOf(x, 2)] ^ FS[3][ByteOf(x, 3)];
}

void TEnc_Twofish::EncodeBlock(std::uint8_t* block) {
    std::uint32_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = GetLE32(block + 4 * i) ^ FK[i];
    const int step = SubkeyStep();
    // Each step runs two rounds with the four subkeys from 8 + SubkeyStep() * i, and the halves
    // swap roles within the step.
    for (int i = 0; i < Iterations(); ++i) {
        const int k = 8 + step * i;
        std::uint32_t t0 = G(r[0]), t1 = G(RotL32(r[1], 8));
        r[2] = RotR32(r[2] ^ (t0 + t1 + FK[k]), 1);
        r[3] = RotL32(r[3], 1) ^ (t0 + 2 * t1 + FK[k + 1]);
        t0 = G(r[2]);
        t1 = G(RotL32(r[3], 8));
        r[0] = RotR32(r[0] ^ (t0 + t1 + FK[k + 2]), 1);
        r[1] = RotL32(r[1], 1) ^ (t0 + 2 * t1 + FK[k + 3]);
    }
    // The halves leave swapped, r[2] and r[3] first, with output whitening from FK[4] to FK[7];
    // DecodeBlock reads them back in the same order.
    PutLE32(block, r[2] ^ FK[4]);
    PutLE32(block + 4, r[3] ^ FK[5]);
    PutLE32(block + 8, r[0] ^ FK[6]);
    PutLE32(block + 12, r[1] ^ FK[7]);
}

void TEnc_Twofish::DecodeBlock(std::uint8_t* block) {
    std::uint32_t r[4];
    r[2] = GetLE32(block) ^ FK[4];
    r[3] = GetLE32(block + 4) ^ FK[5];
    r[0] = GetLE32(block + 8) ^ FK[6];
    r[1] = GetLE32(block + 12) ^ FK[7];
    const int step = SubkeyStep();
    // The steps run backward, each undoing its rounds in reverse order: the rotations are
    // inverted, and subkeys k + 2 and k + 3 are used before k and k + 1.
    for (int i = Iterations() - 1; i >= 0; --i) {
        const int k = 8 + step * i;
        std::uint32_t t0 = G(r[2]), t1 = G(RotL32(r[3], 8));
        r[0] = RotL32(r[0], 1) ^ (t0 + t1 + FK[k + 2]);
        r[1] = RotR32(r[1] ^ (t0 + 2 * t1 + FK[k + 3]), 1);
        t0 = G(r[0]);
        t1 = G(RotL32(r[1], 8));
        r[2] = RotL32(r[2], 1) ^ (t0 + t1 + FK[k]);
        r[3] = RotR32(r[3] ^ (t0 + 2 * t1 + FK[k + 1]), 1);
    }
    for (int i = 0; i < 4; ++i)
        PutLE32(block + 4 * i, r[i] ^ FK[i]);
}

void TEnc_Twofish::ClearKeySchedule() {
    FK.fill(0);
    for (auto& box : FS)
        box.fill(0);
}
