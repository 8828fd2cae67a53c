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

TBufferChecksums ComputeChecksums(const uint8_t* Data, size_t Size) {
    TBufferChecksums sums;
    // zlib takes at most 4 GiB - 1 at once.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < Size;) {
        const size_t piece = std::min<size_t>(Size - done, 1u << 30);
        crc = crc32(crc, Data + done, static_cast<uInt>(piece));
        done += piece;
    }
    sums.Crc32 = static_cast<uint32_t>(crc);

    InitialiseGcrypt();
    if (gcry_md_get_algo_dlen(GCRY_MD_SHA256) != sums.Sha256.size())
        throw std::runtime_error("SHA-256 is not available");
    gcry_md_hash_buffer(GCRY_MD_SHA256, sums.Sha256.data(), Data, Size);

    uint32_t sum = 0;
    for (size_t i = 0; i < Size; ++i)
        sum += Data[i];
    sums.Sum16 = static_cast<uint16_t>(sum);
    return sums;
}

std::string ChecksumLines(const TBufferChecksums& Checksums) {
    std::string sha;
    for (uint8_t byte : Checksums.Sha256)
        sha += Hex(byte, 2, "0123456789abcdef");
    return "crc32 " + Hex(Checksums.Crc32, 8, "0123456789ABCDEF") + "\nsha256 " + sha + "\nsum16 " +
           Hex(Checksums.Sum16, 4, "0123456789ABCDEF") + "\n";
}
