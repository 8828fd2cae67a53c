/*
 * Runs the 32 GOST rounds on an 8-byte block of two little-endian words, with a round function
 * built from the 4-bit substitution table and an 11-bit rotation, and loads the key as eight
 * little-endian words.
 */
#include "crypto/EncGost.h"

#include "NqBytes.h"

#include <algorithm>

namespace {

// S1 substitutes the lowest nibble, S8 the highest.
constexpr std::uint8_t kSBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

std::uint32_t F(std::uint32_t x) {
    std::uint32_t y = 0;
    for (int i = 0; i < 8; ++i)
        y |= std::uint32_t{kSBox[i][(x >> (4 * i)) & 0xF]} << (4 * i);
    return RotL32(y, 11);
}

// Key word order of the 32 rounds: K0..K7 three times, then K7..K0.
constexpr int KeyIndex(int round) {
    // Example: round 5 uses K5, and round 25 uses K6.
    return round < 24 ? round % 8 : 7 - round % 8;
}

} // namespace

void TEnc_Gost::EncodeBlock(std::uint8_t* block) {
    std::uint32_t a = GetLE32(block), b = GetLE32(block + 4);
    for (int round = 0; round < 32; round += 2) {
        b ^= F(a + FKey[KeyIndex(round)]);
        a ^= F(b + FKey[KeyIndex(round + 1)]);
    }
    // The halves are written swapped, and DecodeBlock reads them back in that order.
    PutLE32(block, b);
    PutLE32(block + 4, a);
}

void TEnc_Gost::DecodeBlock(std::uint8_t* block) {
    std::uint32_t b = GetLE32(block), a = GetLE32(block + 4);
    // Runs the rounds from 31 down to 0, undoing EncodeBlock pair by pair.
    for (int round = 30; round >= 0; round -= 2) {
        a ^= F(b + FKey[KeyIndex(round + 1)]);
        b ^= F(a + FKey[KeyIndex(round)]);
    }
    PutLE32(block, a);
    PutLE32(block + 4, b);
}

void TEnc_Gost::SetupKey(std::span<const std::uint8_t> key) {
    std::uint8_t padded[32] = {};
    // Missing key bytes stay zero; a 5-byte key sets FKey[0] from bytes 0 to 3, FKey[1] from key
    // byte 4 alone, and FKey[2] to FKey[7] to 0.
    std::copy(key.begin(), key.end(), padded);
    for (int i = 0; i < 8; ++i)
        FKey[i] = GetLE32(padded + 4 * i);
    std::fill(std::begin(padded), std::end(padded), 0);
}

void TEnc_Gost::ClearKeySchedule() {
    FKey.fill(0);
}
