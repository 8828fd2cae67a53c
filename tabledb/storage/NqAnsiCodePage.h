#pragma once

// The engine's "ANSI code page": the 8-bit encoding of char[] fields, string slots, filter constants
// and the password digest input. It is a process-wide setting (default Windows-936, the code page the
// files of this format come from); conversions go through iconv. ASCII text is the same in every
// choice.

#include <string>
#include <string_view>

class TNqAnsiCodePage {
public:
    static constexpr const char* kDefault = "WINDOWS-936";

    // Selects the code page by its iconv name; fails with an ENqDBError when iconv does not know it.
    static void Set(const std::string& name);
    [[nodiscard]] static std::string Get();

    // UTF-8 -> code page; characters the code page lacks become '?', as the system converter does.
    [[nodiscard]] static std::string FromUtf8(std::string_view utf8);
    // Code page -> UTF-8; bytes that are no character of the code page become U+FFFD.
    [[nodiscard]] static std::string ToUtf8(std::string_view ansi);
};

// Number of UTF-16 code units of a UTF-8 text (code points above U+FFFF count twice).
[[nodiscard]] std::size_t Utf16Length(std::string_view utf8);

// Case-insensitive equality of two UTF-8 texts, by code point with the C library's towupper.
[[nodiscard]] bool SameTextIgnoringCase(std::string_view a, std::string_view b);
