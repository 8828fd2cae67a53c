#include "BufferChecksums.h"

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace {

void InitialiseGcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            (void)gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

std::string Hex(uint64_t Value, int Digits, const char* DigitSet) {
    std::string text(static_cast<size_t>(Digits), '0');
    for (int i = Digits - 1; i >= 0; --i, Value >>= 4)
        text[static_cast<size_t>(i)] = DigitSet[Value & 0x0F];
    return text;
}

} // namespace

struct TChecksumAccumulator::TState {
    uLong Crc = crc32(0L, Z_NULL, 0);
    gcry_md_hd_t Sha = nullptr;
    uint32_t Sum = 0;

    TState() {
        InitialiseGcrypt();
        if (gcry_md_get_algo_dlen(GCRY_MD_SHA256) != TBufferChecksums{}.Sha256.size() ||
            gcry_md_open(&Sha, GCRY_MD_SHA256, 0) != 0)
            throw std::runtime_error("SHA-256 is not available");
    }
    ~TState() { gcry_md_close(Sha); }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
};

TChecksumAccumulator::TChecksumAccumulator() : State(std::make_unique<TState>()) {}

TChecksumAccumulator::~TChecksumAccumulator() = default;

void TChecksumAccumulator::Add(const uint8_t* Data, size_t Size) {
    // zlib takes at most 4 GiB - 1 at once.
    for (size_t done = 0; done < Size;) {
        const size_t piece = std::min<size_t>(Size - done, 1u << 30);
        State->Crc = crc32(State->Crc, Data + done, static_cast<uInt>(piece));
        done += piece;
    }
    gcry_md_write(State->Sha, Data, Size);
    for (size_t i = 0; i < Size; ++i)
        State->Sum += Data[i];
}

TBufferChecksums TChecksumAccumulator::Sums() const {
    TBufferChecksums sums;
    sums.Crc32 = static_cast<uint32_t>(State->Crc);
    // Read from a copy, so that more data can still be added.
    gcry_md_hd_t copy = nullptr;
    if (gcry_md_copy(&copy, State->Sha) != 0)
        throw std::runtime_error("SHA-256 is not available");
    std::copy_n(gcry_md_read(copy, GCRY_MD_SHA256), sums.Sha256.size(), sums.Sha256.begin());
    gcry_md_close(copy);
    sums.Sum16 = static_cast<uint16_t>(State->Sum);
    return sums;
}

TBufferChecksums ComputeChecksums(const uint8_t* Data, size_t Size) {
    TChecksumAccumulator sums;
    sums.Add(Data, Size);
    return sums.Sums();
}

std::string ChecksumLines(const TBufferChecksums& Checksums) {
    std::string sha;
    for (uint8_t byte : Checksums.Sha256)
        sha += Hex(byte, 2, "0123456789abcdef");
    return "crc32 " + Hex(Checksums.Crc32, 8, "0123456789ABCDEF") + "\nsha256 " + sha + "\nsum16 " +
           Hex(Checksums.Sum16, 4, "0123456789ABCDEF") + "\n";
}
