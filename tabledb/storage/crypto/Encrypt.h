#pragma once

// Base of the engine's block ciphers: keying from a password, the initial feedback and the five
// chaining modes. Every message (one field slot, one blob) starts from the same feedback, the
// encryption of an all-0xFF block under the key, so equal plaintexts give equal stored bytes.
//
// Not safe for concurrent use: the feedback register changes while a message is processed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TEncrypt {
public:
    // Chaining modes; the value is the EncryptMode byte of a file.
    enum : std::uint8_t { cmMixed = 0, cmCBC = 1, cmCFB8 = 2, cmOFB8 = 3, cmECB = 4 };
    static constexpr std::uint8_t kModeCount = 5;

    virtual ~TEncrypt();
    TEncrypt(const TEncrypt&) = delete;
    TEncrypt& operator=(const TEncrypt&) = delete;

    [[nodiscard]] virtual const char* ClassName() const = 0;
    [[nodiscard]] std::size_t BlockSize() const { return FBlockSize; }
    [[nodiscard]] std::size_t MaxKeySize() const { return FMaxKeySize; }

    void SetMode(std::uint8_t mode) { FMode = mode; }
    [[nodiscard]] std::uint8_t Mode() const { return FMode; }
    [[nodiscard]] bool IsInitialized() const { return FInitialized; }
    [[nodiscard]] bool IsKeySet() const { return FKeySet; }

    // Keys the cipher from key bytes (cut to MaxKeySize). Without a vector the initial vector is the
    // encryption of an all-0xFF block.
    void Init(std::span<const std::uint8_t> key, const std::uint8_t* initVector = nullptr);
    // Keys the cipher with the password digest.
    void InitKey(std::string_view passwordUtf8);
    // Ends a message: the feedback register returns to the initial vector.
    void Done();

    // One step of a message, in the current mode; the feedback runs on across calls until Done.
    void EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length);
    void DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length);

    // The raw block transform (one block in place), for tests against published vectors.
    virtual void EncodeBlock(std::uint8_t* block) = 0;
    virtual void DecodeBlock(std::uint8_t* block) = 0;

protected:
    TEncrypt(std::size_t blockSize, std::size_t maxKeySize);
    virtual void SetupKey(std::span<const std::uint8_t> key) = 0;
    virtual void ClearKeySchedule() = 0;

private:
    void Protect();
    void CheckInitialized() const;
    void Process(const std::uint8_t* source, std::uint8_t* target, std::size_t length, bool encode);
    void EncryptFeedbackInto(std::vector<std::uint8_t>& out);

    std::size_t FBlockSize;
    std::size_t FMaxKeySize;
    std::uint8_t FMode = 0;
    bool FKeySet = false;
    bool FInitialized = false;
    std::vector<std::uint8_t> FVector;
    std::vector<std::uint8_t> FFeedback;
    std::vector<std::uint8_t> FBuffer;
};
