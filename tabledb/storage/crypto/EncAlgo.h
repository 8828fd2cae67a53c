/*
 * Adapts TEncrypt ciphers to the TEncryptAlgo interface: TEncAlgo_Base owns the cipher and
 * forwards every key, mode and buffer call to it, while each concrete class only picks its cipher
 * and reports its class name.
 */
#pragma once

// Encryption algorithms "Blowfish", "Twofish" and "Gost": each owns one cipher object and forwards to
// it; the cipher is keyed with no initial vector, so every message starts from the same feedback.

#include "crypto/DataProcessAlgo.h"
#include "crypto/EncBlowfish.h"
#include "crypto/EncGost.h"
#include "crypto/EncTwofish.h"

#include <memory>

class TEncAlgo_Base : public TEncryptAlgo {
public:
    // Takes ownership of the cipher; the forwarding methods dereference it without a check, so it
    // must not be null.
    TEncAlgo_Base(TNqDBFileIO* owner, std::unique_ptr<TEncrypt> cipher)
        : TEncryptAlgo(owner), FCipher(std::move(cipher)) {}

    void SetMode(std::uint8_t mode) override { FCipher->SetMode(mode); }
    [[nodiscard]] std::uint8_t GetMode() const override { return FCipher->Mode(); }
    void InitKey(std::string_view passwordUtf8) override { FCipher->InitKey(passwordUtf8); }
    void Done() override { FCipher->Done(); }
    void EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) override {
        FCipher->EncodeBuffer(source, target, length);
    }
    void DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) override {
        FCipher->DecodeBuffer(source, target, length);
    }
    // Direct access to the owned cipher; the reference is valid as long as this object lives.
    [[nodiscard]] TEncrypt& Cipher() { return *FCipher; }

private:
    std::unique_ptr<TEncrypt> FCipher;
};

class TEncAlgo_Blowfish final : public TEncAlgo_Base {
public:
    explicit TEncAlgo_Blowfish(TNqDBFileIO* owner)
        : TEncAlgo_Base(owner, std::make_unique<TEnc_Blowfish>()) {}
    // Must equal the class name it is registered under, since SelectAlgo compares the two and
    // would otherwise replace the object on every call.
    [[nodiscard]] const char* ClassName() const override { return "TEncAlgo_Blowfish"; }
};

class TEncAlgo_Twofish final : public TEncAlgo_Base {
public:
    explicit TEncAlgo_Twofish(TNqDBFileIO* owner) : TEncAlgo_Base(owner, std::make_unique<TEnc_Twofish>()) {}
    [[nodiscard]] const char* ClassName() const override { return "TEncAlgo_Twofish"; }
};

class TEncAlgo_Gost final : public TEncAlgo_Base {
public:
    explicit TEncAlgo_Gost(TNqDBFileIO* owner) : TEncAlgo_Base(owner, std::make_unique<TEnc_Gost>()) {}
    [[nodiscard]] const char* ClassName() const override { return "TEncAlgo_Gost"; }
};
