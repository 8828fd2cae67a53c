#pragma once

// The password digest and its stored text form.

#include "crypto/HashSha.h"

#include <span>
#include <string>
#include <string_view>

// SHA-0 over the password in the ANSI code page, cut to as many bytes as the password has UTF-16
// code units (so a double-byte character counts one byte, as the engine always did).
[[nodiscard]] THash_SHA::TDigest PasswordDigest(std::string_view passwordUtf8);

// The engine's Base64 variant: each three-byte group emits its sextets from the top and stops once
// the rest are zero; "=" or "==" follows for a trailing group of two or one byte.
[[nodiscard]] std::string DigestText(std::span<const std::uint8_t> digest);

// The text stored in the file options for a password.
[[nodiscard]] inline std::string PasswordDigestText(std::string_view passwordUtf8) {
    return DigestText(PasswordDigest(passwordUtf8));
}
