#pragma once

#include "TRecordTextSink.h"

#include <cstdint>
#include <string>

// Writes Size bytes as Intel HEX: data records of 16 bytes (a shorter last one when Size is not a
// multiple of 16), each ending in CR LF, an extended linear address record before every 64 KiB after
// the first, and the end-of-file record ":00000001FF" with no line end after it. Upper-case digits.
void WriteIntelHex(const uint8_t* Data, uint32_t Size, const TTextSink& Sink);

// The whole text at once.
[[nodiscard]] std::string IntelHexText(const uint8_t* Data, uint32_t Size);
