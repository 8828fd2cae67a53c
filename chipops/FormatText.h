#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Fills a message format that may come from a language file: %s takes the next argument as text, %d
// as a decimal number, %% is a percent sign. Anything a translator gets wrong (a missing argument, a
// number where text was expected, an unknown directive) is written out as it stands instead of
// reading past the arguments.
using TFormatArgument = std::variant<std::string, int64_t>;

[[nodiscard]] std::string FormatText(const std::string& Format,
                                     const std::vector<TFormatArgument>& Arguments);
