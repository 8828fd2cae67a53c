#include "crypto/Encrypt.h"

#include "NqError.h"
#include "crypto/PasswordDigest.h"

#include <algorithm>
#include <cstring>
#include <string>

TEncrypt::TEncrypt(std::size_t blockSize, std::size_t maxKeySize)
    : FBlockSize(blockSize), FMaxKeySize(maxKeySize), FVector(blockSize), FFeedback(blockSize),
      FBuffer(blockSize) {
    std::fill(FVector.begin(), FVector.end(), 0xFF);
    std::fill(FFeedback.begin(), FFeedback.end(), 0xFF);
}

TEncrypt::~TEncrypt() {
    std::fill(FVector.begin(), FVector.end(), 0);
    std::fill(FFeedback.begin(), FFeedback.end(), 0);
    std::fill(FBuffer.begin(), FBuffer.end(), 0);
}

void TEncrypt::Protect() {
    std::fill(FVector.begin(), FVector.end(), 0xFF);
    std::fill(FFeedback.begin(), FFeedback.end(), 0xFF);
    std::fill(FBuffer.begin(), FBuffer.end(), 0);
    ClearKeySchedule();
}

void TEncrypt::Init(std::span<const std::uint8_t> key, const std::uint8_t* initVector) {
    FInitialized = false;
    Protect();
    SetupKey(key.first(std::min(key.size(), FMaxKeySize)));
    if (initVector != nullptr)
        std::memcpy(FVector.data(), initVector, FBlockSize);
    else
        EncodeBlock(FVector.data());
    FFeedback = FVector;
    FInitialized = true;
}

void TEncrypt::InitKey(std::string_view passwordUtf8) {
    THash_SHA::TDigest digest = PasswordDigest(passwordUtf8);
    const std::size_t n = std::min(digest.size(), FMaxKeySize);
    Init(std::span(digest).first(n));
    // Encrypting the digest copy in place only wipes it.
    EncodeBuffer(digest.data(), digest.data(), digest.size());
    Done();
    FKeySet = true;
}

void TEncrypt::Done() {
    FFeedback = FVector;
}

void TEncrypt::CheckInitialized() const {
    if (!FInitialized)
        throw ENqCipherError(std::string(ClassName()) +
                             " is not initialized call Init() or InitKey() before.");
}

void TEncrypt::EncryptFeedbackInto(std::vector<std::uint8_t>& out) {
    out = FFeedback;
    EncodeBlock(out.data());
}

void TEncrypt::EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) {
    Process(source, target, length, true);
}

void TEncrypt::DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) {
    Process(source, target, length, false);
}

void TEncrypt::Process(const std::uint8_t* source, std::uint8_t* target, std::size_t length, bool encode) {
    CheckInitialized();
    if (source != target && length > 0)
        std::memmove(target, source, length);
    const std::size_t b = FBlockSize;
    std::uint8_t* p = target;
    std::size_t left = length;

    if (FMode == cmCFB8 || FMode == cmOFB8) {
        for (; left > 0; --left, ++p) {
            EncryptFeedbackInto(FBuffer);
            const std::uint8_t in = *p;
            *p = static_cast<std::uint8_t>(in ^ FBuffer[0]);
            std::memmove(FFeedback.data(), FFeedback.data() + 1, b - 1);
            FFeedback[b - 1] = FMode == cmOFB8 ? FBuffer[0] : (encode ? *p : in);
        }
    } else if (FMode == cmECB) {
        for (; left >= b; left -= b, p += b)
            encode ? EncodeBlock(p) : DecodeBlock(p);
        // A final part shorter than a block is stored as it is.
    } else {
        const bool cbc = FMode == cmCBC;
        for (; left >= b; left -= b, p += b) {
            if (encode) {
                for (std::size_t i = 0; i < b; ++i)
                    p[i] ^= FFeedback[i];
                EncodeBlock(p);
                for (std::size_t i = 0; i < b; ++i)
                    FFeedback[i] = cbc ? p[i] : static_cast<std::uint8_t>(p[i] ^ FFeedback[i]);
            } else {
                std::memcpy(FBuffer.data(), p, b);
                DecodeBlock(p);
                for (std::size_t i = 0; i < b; ++i) {
                    p[i] ^= FFeedback[i];
                    FFeedback[i] = cbc ? FBuffer[i] : static_cast<std::uint8_t>(FBuffer[i] ^ FFeedback[i]);
                }
            }
        }
        if (left > 0) {
            EncryptFeedbackInto(FBuffer);
            for (std::size_t i = 0; i < left; ++i)
                p[i] ^= FBuffer[i];
            if (!cbc)
                for (std::size_t i = 0; i < b; ++i)
                    FFeedback[i] ^= FBuffer[i];
        }
    }
    std::fill(FBuffer.begin(), FBuffer.end(), 0);
}
