#pragma once

#include <string>
#include <string_view>

// The bytes of a language file as UTF-8 text. A UTF-16 (little or big endian) or UTF-8 byte-order mark
// selects that encoding and is dropped; without one the bytes are taken as UTF-8 when they are valid
// UTF-8, else as Windows-936 (GBK). Sequences that cannot be decoded become U+FFFD, NUL characters are
// dropped: the result is always valid UTF-8.
[[nodiscard]] std::string DecodeLanguageFileBytes(std::string_view Bytes);
