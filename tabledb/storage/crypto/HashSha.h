#pragma once

// SHA as first published (FIPS 180, 1993): SHA-1 without the one-bit rotation in the message
// schedule. The engine digests passwords with it, so it must stay bit-exact.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class THash_SHA {
public:
    static constexpr std::size_t kDigestSize = 20;
    using TDigest = std::array<std::uint8_t, kDigestSize>;

    THash_SHA() { Init(); }

    void Init();
    void Calc(std::span<const std::uint8_t> data);
    // Pads and finishes the message; DigestKey is valid afterwards until the next Init.
    void Done();
    [[nodiscard]] const TDigest& DigestKey() const { return FDigest; }
    [[nodiscard]] static constexpr std::size_t DigestKeySize() { return kDigestSize; }

    [[nodiscard]] static TDigest Digest(std::span<const std::uint8_t> data);

private:
    void Transform(const std::uint8_t* block);

    std::array<std::uint32_t, 5> FState{};
    std::array<std::uint8_t, 64> FBuffer{};
    std::size_t FBuffered = 0;
    std::uint64_t FLength = 0;
    TDigest FDigest{};
};
