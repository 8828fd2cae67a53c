/*
 * Declares the Blowfish cipher, whose key schedule of an 18-word P-array and four 256-word S-boxes
 * is filled by SetupKey and zeroed by ClearKeySchedule.
 */
#pragma once

// Blowfish as published in 1993: 16 rounds, 64-bit blocks read as two big-endian words.

#include "crypto/Encrypt.h"

#include <array>

class TEnc_Blowfish final : public TEncrypt {
public:
    TEnc_Blowfish() : TEncrypt(8, 56) {}

    [[nodiscard]] const char* ClassName() const override { return "TEnc_Blowfish"; }
    void EncodeBlock(std::uint8_t* block) override;
    void DecodeBlock(std::uint8_t* block) override;

protected:
    void SetupKey(std::span<const std::uint8_t> key) override;
    void ClearKeySchedule() override;

private:
    // The round function, sending one byte of x through each S-box.
    [[nodiscard]] std::uint32_t F(std::uint32_t x) const;
    void EncryptWords(std::uint32_t& left, std::uint32_t& right) const;

    std::array<std::uint32_t, 18> FP{};
    std::array<std::array<std::uint32_t, 256>, 4> FS{};
};
