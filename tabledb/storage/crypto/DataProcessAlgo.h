#pragma once

// The algorithm objects a database file selects by name: one compression algorithm for blobs and
// one encryption algorithm for field slots and blobs. Each object belongs to one open file.

#include "NqBytes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

class TNqDBFileIO;

// Percent done of a compression or encryption run.
using TProgressEvent = std::function<void(int percent)>;

class TDataProcessAlgo {
public:
    explicit TDataProcessAlgo(TNqDBFileIO* owner) : FOwner(owner) {}
    virtual ~TDataProcessAlgo() = default;
    TDataProcessAlgo(const TDataProcessAlgo&) = delete;
    TDataProcessAlgo& operator=(const TDataProcessAlgo&) = delete;

    [[nodiscard]] virtual const char* ClassName() const = 0;
    [[nodiscard]] virtual TBytes EncodeStream(std::span<const std::uint8_t> source) = 0;
    [[nodiscard]] virtual TBytes DecodeStream(std::span<const std::uint8_t> source) = 0;

    [[nodiscard]] TNqDBFileIO* Owner() const { return FOwner; }

    TProgressEvent OnEncodeProgress;
    TProgressEvent OnDecodeProgress;

protected:
    static void Report(const TProgressEvent& event, std::uint64_t done, std::uint64_t total) {
        if (event)
            event(total == 0 ? 0 : static_cast<int>((200 * done + total) / (2 * total)));
    }

private:
    TNqDBFileIO* FOwner;
};

class TCompressAlgo : public TDataProcessAlgo {
public:
    using TDataProcessAlgo::TDataProcessAlgo;
    virtual void SetLevel(std::uint8_t level) = 0;
    [[nodiscard]] virtual std::uint8_t GetLevel() const = 0;
};

class TEncryptAlgo : public TDataProcessAlgo {
public:
    using TDataProcessAlgo::TDataProcessAlgo;

    virtual void SetMode(std::uint8_t mode) = 0;
    [[nodiscard]] virtual std::uint8_t GetMode() const = 0;
    virtual void InitKey(std::string_view passwordUtf8) = 0;
    virtual void Done() = 0;
    virtual void EncodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) = 0;
    virtual void DecodeBuffer(const std::uint8_t* source, std::uint8_t* target, std::size_t length) = 0;

    // The whole source through the buffer operation in 4096-byte chunks; the cipher state runs on
    // across chunks, so the result equals one buffer call over all of it.
    [[nodiscard]] TBytes EncodeStream(std::span<const std::uint8_t> source) override {
        return Stream(source, true);
    }
    [[nodiscard]] TBytes DecodeStream(std::span<const std::uint8_t> source) override {
        return Stream(source, false);
    }

private:
    TBytes Stream(std::span<const std::uint8_t> source, bool encode) {
        constexpr std::size_t kChunk = 4096;
        const TProgressEvent& progress = encode ? OnEncodeProgress : OnDecodeProgress;
        TBytes target(source.size());
        Report(progress, 0, 1);
        for (std::size_t done = 0; done < source.size();) {
            const std::size_t n = std::min(kChunk, source.size() - done);
            if (encode)
                EncodeBuffer(source.data() + done, target.data() + done, n);
            else
                DecodeBuffer(source.data() + done, target.data() + done, n);
            done += n;
            Report(progress, done, source.size());
        }
        Report(progress, 0, 1);
        return target;
    }
};
