#pragma once

// Text output of nqdb: CSV rows and hexadecimal blobs.

#include "NqBytes.h"

#include <string>
#include <string_view>
#include <vector>

// A CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
[[nodiscard]] std::string CsvField(std::string_view text);
[[nodiscard]] std::string CsvRow(const std::vector<std::string>& fields);
// Upper-case hexadecimal, two digits a byte.
[[nodiscard]] std::string HexText(const TBytes& bytes);
