#pragma once

#include <algorithm>
#include <concepts>
#include <string>
#include <string_view>

// Text helpers for names, keys and numbers in files: ASCII only, so a result never depends on the
// process locale (the GUI takes it from the environment) nor on how non-ASCII bytes are encoded.
namespace ascii {

[[nodiscard]] constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

[[nodiscard]] constexpr char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The text with its ASCII letters in lower (upper) case; other bytes as they are.
[[nodiscard]] inline std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    return text;
}

[[nodiscard]] inline std::string ToUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Upper);
    return text;
}

// Equal ignoring the letter case of ASCII letters; other bytes must match exactly.
[[nodiscard]] constexpr bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Blanks by the rule of the format at hand: a predicate on one character.
[[nodiscard]] constexpr bool IsControlOrSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

template <std::predicate<char> TIsBlank>
[[nodiscard]] constexpr std::string_view TrimStart(std::string_view text, TIsBlank isBlank) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

template <std::predicate<char> TIsBlank>
[[nodiscard]] constexpr std::string_view TrimEnd(std::string_view text, TIsBlank isBlank) {
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

template <std::predicate<char> TIsBlank>
[[nodiscard]] constexpr std::string_view Trim(std::string_view text, TIsBlank isBlank) {
    return TrimEnd(TrimStart(text, isBlank), isBlank);
}

// Without the characters of `blanks` around it.
[[nodiscard]] constexpr std::string_view Trim(std::string_view text, std::string_view blanks) {
    return Trim(text, [blanks](char c) { return blanks.find(c) != std::string_view::npos; });
}

// White space as the C locale has it.
inline constexpr std::string_view Blanks = " \t\r\n\f\v";

[[nodiscard]] constexpr std::string_view Trim(std::string_view text) {
    return Trim(text, Blanks);
}

} // namespace ascii
