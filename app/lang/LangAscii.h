#pragma once

#include <algorithm>
#include <string_view>

// Small text helpers of the language-file readers.
namespace langdetail {

// Equal ignoring the letter case of ASCII letters (the header and font names of language files).
[[nodiscard]] inline bool SameAsciiName(std::string_view A, std::string_view B) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

// Text without the blanks (spaces, tabs, line ends) around it.
[[nodiscard]] inline std::string_view TrimBlanks(std::string_view Text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = Text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(blanks) - first + 1);
}

} // namespace langdetail
