/*
 * Runs Blowfish on an 8-byte block read as two big-endian words; SetupKey mixes the key into the
 * initial P-array, then replaces P and all four S-boxes with successive encryptions of a running
 * block.
 */
#include "crypto/EncBlowfish.h"

#include "NqBytes.h"

#include <algorithm>
#include <utility>

namespace {
#include "crypto/BlowfishPi.inc"
} // namespace

std::uint32_t TEnc_Blowfish::F(std::uint32_t x) const {
    return ((FS[0][x >> 24] + FS[1][(x >> 16) & 0xFF]) ^ FS[2][(x >> 8) & 0xFF]) + FS[3][x & 0xFF];
}

// The final swap cancels the last round's swap before P[16] and P[17] are applied.
void TEnc_Blowfish::EncryptWords(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= FP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= FP[16];
    l ^= FP[17];
    left = l;
    right = r;
}

void TEnc_Blowfish::EncodeBlock(std::uint8_t* block) {
    std::uint32_t l = GetBE32(block), r = GetBE32(block + 4);
    EncryptWords(l, r);
    PutBE32(block, l);
    PutBE32(block + 4, r);
}

void TEnc_Blowfish::DecodeBlock(std::uint8_t* block) {
    std::uint32_t l = GetBE32(block), r = GetBE32(block + 4);
    // P is taken from 17 down to 2, then P[1] and P[0], which undoes EncryptWords.
    for (int i = 17; i > 1; --i) {
        l ^= FP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= FP[1];
    l ^= FP[0];
    PutBE32(block, l);
    PutBE32(block + 4, r);
}

void TEnc_Blowfish::SetupKey(std::span<const std::uint8_t> key) {
    std::copy(kPiWords, kPiWords + 18, FP.begin());
    for (int box = 0; box < 4; ++box)
        std::copy(kPiWords + 18 + 256 * box, kPiWords + 18 + 256 * (box + 1), FS[box].begin());
    // The key bytes are cycled into the P-array; an empty key leaves it as it is.
    if (!key.empty()) {
        std::size_t k = 0;
        for (auto& p : FP) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                // Example: a 3-byte key k0 k1 k2 gives P[0] the word k0k1k2k0 and P[1] the word
                // k1k2k0k1.
                word = word << 8 | key[k];
                k = (k + 1) % key.size();
            }
            p ^= word;
        }
    }
    // l and r carry on from P into the S-boxes, and each encryption uses entries already replaced,
    // so this order is part of the schedule: 9 steps for P, then 512 for the S-boxes.
    std::uint32_t l = 0, r = 0;
    for (std::size_t i = 0; i < FP.size(); i += 2) {
        EncryptWords(l, r);
        FP[i] = l;
        FP[i + 1] = r;
    }
    for (auto& box : FS)
        for (std::size_t i = 0; i < box.size(); i += 2) {
            EncryptWords(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
}

void TEnc_Blowfish::ClearKeySchedule() {
    FP.fill(0);
    for (auto& box : FS)
        box.fill(0);
}
