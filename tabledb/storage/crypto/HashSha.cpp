#include "crypto/HashSha.h"

#include "NqBytes.h"

void THash_SHA::Init() {
    FState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    FBuffered = 0;
    FLength = 0;
    FDigest.fill(0);
}

void THash_SHA::Transform(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = GetBE32(block + 4 * i);
    // The original schedule: no rotation of the XOR (the later revision added RotL32(..., 1)).
    for (int i = 16; i < 80; ++i)
        w[i] = w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16];

    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t t = RotL32(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotL32(b, 30);
        b = a;
        a = t;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += e;
}

void THash_SHA::Calc(std::span<const std::uint8_t> data) {
    FLength += data.size();
    for (std::uint8_t byte : data) {
        FBuffer[FBuffered++] = byte;
        if (FBuffered == FBuffer.size()) {
            Transform(FBuffer.data());
            FBuffered = 0;
        }
    }
}

void THash_SHA::Done() {
    const std::uint64_t bits = FLength * 8;
    FBuffer[FBuffered++] = 0x80;
    if (FBuffered > 56) {
        while (FBuffered < 64)
            FBuffer[FBuffered++] = 0;
        Transform(FBuffer.data());
        FBuffered = 0;
    }
    while (FBuffered < 56)
        FBuffer[FBuffered++] = 0;
    PutBE32(FBuffer.data() + 56, static_cast<std::uint32_t>(bits >> 32));
    PutBE32(FBuffer.data() + 60, static_cast<std::uint32_t>(bits));
    Transform(FBuffer.data());
    FBuffered = 0;
    for (int i = 0; i < 5; ++i)
        PutBE32(FDigest.data() + 4 * i, FState[i]);
}

THash_SHA::TDigest THash_SHA::Digest(std::span<const std::uint8_t> data) {
    THash_SHA hash;
    hash.Calc(data);
    hash.Done();
    return hash.DigestKey();
}
