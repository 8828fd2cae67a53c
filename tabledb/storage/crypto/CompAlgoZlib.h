#pragma once

// Blob compression "ZLIB": a 4-byte little-endian length, then a zlib stream of the data. Data that
// does not shrink is stored as minus its length followed by the bytes unchanged.

#include "crypto/DataProcessAlgo.h"

class TCompAlgo_Zlib final : public TCompressAlgo {
public:
    using TCompressAlgo::TCompressAlgo;

    [[nodiscard]] const char* ClassName() const override { return "TCompAlgo_Zlib"; }
    [[nodiscard]] TBytes EncodeStream(std::span<const std::uint8_t> source) override;
    // Fails with an ENqDBError when the stream is damaged or yields fewer bytes than announced.
    [[nodiscard]] TBytes DecodeStream(std::span<const std::uint8_t> source) override;
    void SetLevel(std::uint8_t level) override { FLevel = level; }
    [[nodiscard]] std::uint8_t GetLevel() const override { return FLevel; }

    // The zlib level a level byte stands for: 0 -> 9, 1 -> default, 2 and 3 -> 1, others -> 0.
    [[nodiscard]] static int ZlibLevel(std::uint8_t level);

private:
    std::uint8_t FLevel = 1;
};
