#pragma once

// Reading nqdb's CSV input: fields separated by commas, quoted fields may hold commas, doubled quotes
// and line breaks. Hexadecimal text for blobs.

#include "NqBytes.h"

#include <string>
#include <string_view>
#include <vector>

struct TCsvRow {
    int Line = 0; // line where the row starts, from 1
    std::vector<std::string> Fields;
};

// Every row of the text; a blank line is no row. Fails on an unterminated quoted field.
[[nodiscard]] std::vector<TCsvRow> ParseCsv(std::string_view text);
// Two hexadecimal digits (either case) a byte; fails on anything else.
[[nodiscard]] TBytes HexBytes(std::string_view text);
