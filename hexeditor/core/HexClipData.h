#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The byte layouts the editor exchanges through the clipboard and drag-and-drop, and the conversions of
// what other programs offer into bytes. Everything here reads data from outside: a blob that does not
// hold what its header promises gives no bytes (the paste or drop then fails), never a read beyond it.

// The editor's own format: "HXED", the 32-bit value 0x00010001, the 32-bit byte count (all little
// endian), the bytes and one zero byte.
[[nodiscard]] std::vector<uint8_t> BuildPrivateClipData(const uint8_t* data, int count);
// The counted bytes of a blob in the editor's own format; empty when the header is not ours or the
// count promises more bytes than the blob holds.
[[nodiscard]] std::vector<uint8_t> ParsePrivateClipData(std::string_view blob);

// Hex data as the registry editor exchanges it: the 32-bit byte count, the bytes, one zero byte.
[[nodiscard]] std::vector<uint8_t> BuildRegEditHexData(const uint8_t* data, int count);
[[nodiscard]] std::vector<uint8_t> ParseRegEditHexData(std::string_view blob);

// The text a copy offers: two upper-case hex digits per byte (asHexText), else the bytes up to the
// first zero byte.
[[nodiscard]] std::string ClipTextOfBytes(const uint8_t* data, int count, bool asHexText, bool swapNibbles);

// The bytes of a text up to its first zero byte.
[[nodiscard]] std::vector<uint8_t> TextClipBytes(std::string_view text);

// The bytes of UTF-16 text held in memory order (low byte first); with bigEndian each 16-bit unit is
// swapped. A trailing odd byte is dropped.
[[nodiscard]] std::vector<uint8_t> Utf16ClipBytes(std::string_view raw, bool bigEndian);
