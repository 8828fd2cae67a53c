#pragma once

#include "FilterLocale.h"

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// Text handling of the filter: UTF-8 in memory, compared as Unicode under the filter's locale.
namespace filter_detail {

// Decodes UTF-8 into code points; a malformed sequence becomes U+FFFD. Reuses Out's storage.
void DecodeUtf8(std::string_view Text, std::wstring& Out);

// The UTF-8 bytes of the character that starts at Text[Pos] (U+FFFD's bytes when it is malformed).
[[nodiscard]] std::string Utf8CharAt(std::string_view Text, std::size_t Pos);

// Number of characters in UTF-8 text (bytes that do not continue a sequence).
[[nodiscard]] std::size_t Utf8Length(std::string_view Text);

// Byte offset of character Index (the end of the text when it has fewer characters).
[[nodiscard]] std::size_t Utf8Offset(std::string_view Text, std::size_t Index);

// Lower-cases every character with the locale's case mapping.
void FoldCase(std::wstring& Text, locale_t Locale);

// Orders two texts by the locale's collation.
[[nodiscard]] std::weak_ordering CollateTexts(const std::wstring& A, const std::wstring& B, locale_t Locale);

// Matches Value against a LIKE pattern: % matches any run of characters, _ exactly one; other pattern
// characters match a character equal to them under the locale's comparison. Both texts must already be
// case-folded for a case-insensitive match.
[[nodiscard]] bool MatchesLike(const std::wstring& Value, const std::wstring& Pattern, locale_t Locale);

// ASCII-only case changes, as UPPER and LOWER do.
[[nodiscard]] std::string AsciiUpper(std::string Text);
[[nodiscard]] std::string AsciiLower(std::string Text);

// Removes characters with code 32 or less from the chosen ends.
[[nodiscard]] std::string TrimBlanks(std::string_view Text, bool Start, bool End);

} // namespace filter_detail
