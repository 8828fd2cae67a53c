#pragma once

// GOST 28147-89 in simple substitution mode, 32 rounds, with the substitution table of the
// GOST R 34.11-94 test parameter set. Blocks and key words are little-endian.

#include "crypto/Encrypt.h"

#include <array>

class TEnc_Gost final : public TEncrypt {
public:
    TEnc_Gost() : TEncrypt(8, 32) {}

    [[nodiscard]] const char* ClassName() const override { return "TEnc_Gost"; }
    void EncodeBlock(std::uint8_t* block) override;
    void DecodeBlock(std::uint8_t* block) override;

protected:
    void SetupKey(std::span<const std::uint8_t> key) override;
    void ClearKeySchedule() override;

private:
    std::array<std::uint32_t, 8> FKey{};
};
