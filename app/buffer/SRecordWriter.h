#pragma once

#include "TRecordTextSink.h"

#include <cstdint>
#include <string>
#include <string_view>

// Writes Size bytes as Motorola S-records, each line ending in CR LF, upper-case digits: a header record
// (S0, address 0000) holding Header (at most 64 bytes of it), data records of 16 bytes (a shorter last
// one) whose address width the highest address chooses (S1 up to 0xFFFF, S2 up to 0xFFFFFF, else S3), the
// count of data records (S5 up to 0xFFFF records, S6 up to 0xFFFFFF; none beyond) and the start record
// that matches the data records (S9, S8, S7) with address 0.
void WriteSRecord(const uint8_t* Data, uint32_t Size, std::string_view Header, const TTextSink& Sink);

// The whole text at once.
[[nodiscard]] std::string SRecordText(const uint8_t* Data, uint32_t Size, std::string_view Header);
