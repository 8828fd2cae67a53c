#include "crypto/PasswordDigest.h"

#include "NqAnsiCodePage.h"

THash_SHA::TDigest PasswordDigest(std::string_view passwordUtf8) {
    const std::string ansi = TNqAnsiCodePage::FromUtf8(passwordUtf8);
    const std::size_t n = std::min(ansi.size(), Utf16Length(passwordUtf8));
    return THash_SHA::Digest({reinterpret_cast<const std::uint8_t*>(ansi.data()), n});
}

std::string DigestText(std::span<const std::uint8_t> digest) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < digest.size(); i += 3) {
        std::uint32_t acc = std::uint32_t{digest[i]} << 24;
        if (i + 1 < digest.size())
            acc |= std::uint32_t{digest[i + 1]} << 16;
        if (i + 2 < digest.size())
            acc |= std::uint32_t{digest[i + 2]} << 8;
        while (acc != 0) {
            acc = acc << 6 | acc >> 26;
            text += kAlphabet[acc & 63];
            acc &= ~std::uint32_t{63};
        }
    }
    if (digest.size() % 3 == 1)
        text += "==";
    else if (digest.size() % 3 == 2)
        text += "=";
    return text;
}
