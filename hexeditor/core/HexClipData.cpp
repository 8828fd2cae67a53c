/*
 * Builds and parses the two counted clipboard layouts, and turns copied bytes into text and
 * offered text into bytes. Both counted layouts share the little-endian 32-bit writer and reader
 * below. Both parsers leave the length check to CountedBytes, so a short or lying blob yields
 * empty bytes. Builders clamp a negative count to zero and end with one zero byte that the count
 * does not include.
 */
#include "HexClipData.h"

#include "HexConversions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char PrivateMagic[4] = {'H', 'X', 'E', 'D'};
constexpr uint32_t PrivateVersion = 0x00010001;
// Four magic bytes, the version word and the count word.
constexpr size_t PrivateHeaderSize = 12;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The caller must ensure offset + 4 fits in the blob; both parsers check the size before calling.
[[nodiscard]] uint32_t GetU32(std::string_view blob, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(blob[offset + i])) << (8 * i);
    return value;
}

// `count` bytes from `offset`, or nothing when the blob is shorter than that.
[[nodiscard]] std::vector<uint8_t> CountedBytes(std::string_view blob, size_t offset, uint32_t count) {
    // Written as count > size - offset so the sum cannot overflow; e.g. offset 12 and count
    // 0xFFFFFFFF on a 20-byte blob is rejected.
    if (offset > blob.size() || count > blob.size() - offset)
        return {};
    const auto* begin = reinterpret_cast<const uint8_t*>(blob.data()) + offset;
    return {begin, begin + count};
}

void PutBytes(std::vector<uint8_t>& out, const uint8_t* data, int count) {
    if (count > 0)
        out.insert(out.end(), data, data + count);
}

} // namespace

std::vector<uint8_t> BuildPrivateClipData(const uint8_t* data, int count) {
    count = std::max(count, 0);
    std::vector<uint8_t> out;
    out.reserve(PrivateHeaderSize + static_cast<size_t>(count) + 1);
    out.insert(out.end(), PrivateMagic, PrivateMagic + 4);
    PutU32(out, PrivateVersion);
    PutU32(out, static_cast<uint32_t>(count));
    PutBytes(out, data, count);
    // The trailing zero lies outside the counted bytes: count 3 gives 12 + 3 + 1 = 16 bytes.
    out.push_back(0);
    return out;
}

std::vector<uint8_t> ParsePrivateClipData(std::string_view blob) {
    if (blob.size() < PrivateHeaderSize || std::memcmp(blob.data(), PrivateMagic, 4) != 0 ||
        GetU32(blob, 4) != PrivateVersion)
        return {};
    return CountedBytes(blob, PrivateHeaderSize, GetU32(blob, 8));
}

std::vector<uint8_t> BuildRegEditHexData(const uint8_t* data, int count) {
    count = std::max(count, 0);
    std::vector<uint8_t> out;
    out.reserve(4 + static_cast<size_t>(count) + 1);
    PutU32(out, static_cast<uint32_t>(count));
    PutBytes(out, data, count);
    out.push_back(0);
    return out;
}

std::vector<uint8_t> ParseRegEditHexData(std::string_view blob) {
    if (blob.size() < 4)
        return {};
    return CountedBytes(blob, 4, GetU32(blob, 0));
}

std::string ClipTextOfBytes(const uint8_t* data, int count, bool asHexText, bool swapNibbles) {
    if (count <= 0)
        return {};
    if (asHexText)
        return BytesToHexText(data, count, swapNibbles);
    // Plain text stops at the first zero byte, as a C string would.
    const auto* end = std::find(data, data + count, uint8_t{0});
    return {reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(end)};
}

std::vector<uint8_t> TextClipBytes(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return {begin, begin + text.size()};
}

std::vector<uint8_t> Utf16ClipBytes(std::string_view raw, bool bigEndian) {
    const auto* begin = reinterpret_cast<const uint8_t*>(raw.data());
    // The length is rounded down to even: 5 raw bytes keep 4.
    std::vector<uint8_t> bytes(begin, begin + raw.size() / 2 * 2);
    if (bigEndian) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}
