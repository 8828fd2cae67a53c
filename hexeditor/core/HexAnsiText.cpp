/*
 * Converts one UTF-16 unit to its CP936 bytes through iconv, with a fresh converter per call; any
 * failure, or output longer than two bytes, gives empty text.
 */
#include "HexAnsiText.h"

#include <iconv.h>

#include <memory>

std::string AnsiBytesOf(char16_t ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return {}; // half of a surrogate pair is no character
    iconv_t cd = iconv_open("CP936", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // iconv_close runs on every return path below.
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    // Low byte first, to match the UTF-16LE source encoding.
    char in[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return {};
    const size_t produced = sizeof out - outLeft;
    if (produced == 0 || produced > 2)
        return {};
    return std::string(out, produced);
}
