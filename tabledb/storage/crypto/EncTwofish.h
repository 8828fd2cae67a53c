#pragma once

// Twofish. The engine's files use a variant that differs from the 1998 publication in two places:
// the odd subkeys add B shifted right by one bit instead of 2B, and the rounds run 15 two-round
// iterations whose subkey position advances by two words, not four. TTwofishVariant selects either
// form; the engine uses tvEngine, tvPublished exists to prove the shared parts on published vectors.

#include "crypto/Encrypt.h"

#include <array>

enum class TTwofishVariant { tvPublished, tvEngine };

class TEnc_Twofish final : public TEncrypt {
public:
    explicit TEnc_Twofish(TTwofishVariant variant = TTwofishVariant::tvEngine)
        : TEncrypt(16, 32), FVariant(variant) {}

    [[nodiscard]] const char* ClassName() const override { return "TEnc_Twofish"; }
    void EncodeBlock(std::uint8_t* block) override;
    void DecodeBlock(std::uint8_t* block) override;

protected:
    void SetupKey(std::span<const std::uint8_t> key) override;
    void ClearKeySchedule() override;

private:
    [[nodiscard]] std::uint32_t G(std::uint32_t x) const;
    [[nodiscard]] int Iterations() const { return FVariant == TTwofishVariant::tvEngine ? 15 : 8; }
    [[nodiscard]] int SubkeyStep() const { return FVariant == TTwofishVariant::tvEngine ? 2 : 4; }

    TTwofishVariant FVariant;
    std::array<std::uint32_t, 40> FK{};
    // Key-dependent S-boxes with the MDS multiplication folded in: g(x) = xor of FS[i][byte i of x].
    std::array<std::array<std::uint32_t, 256>, 4> FS{};
};
