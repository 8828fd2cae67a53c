/*
 * Turns the raw bytes of a language file into UTF-8 text. DecodeLanguageFileBytes picks a decoder
 * from a leading byte-order mark. Without one, it tests whether the whole input is well-formed
 * UTF-8, and otherwise hands it to iconv as Windows-936. Each decoder writes the replacement
 * sequence for what it cannot decode and leaves out NUL characters. The Windows-936 result is
 * passed through the UTF-8 path once more, so that rule holds there too.
 */
#include "LangFileDecoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Appended once for each undecodable byte, unpaired surrogate or odd trailing byte.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Encodes one code point in one to four bytes, chosen by range; zero is skipped, which is how
// UTF-16 NULs are dropped. Example: 0xE9 is below 0x800, giving 0xC0|3 = 0xC3 and 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& Out, char32_t Cp) {
    if (Cp == 0)
        return;
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at the start of Text, 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not well formed).
size_t WellFormedUtf8Length(std::string_view Text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(Text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // Narrowing the second byte's range is what rejects the overlong forms (after E0 and F0),
    // surrogates (after ED) and values above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size is checked before byte(1) is read, so a sequence cut off at the end returns 0
    // instead of reading past the view.
    if (Text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool IsValidUtf8(std::string_view Text) {
    while (!Text.empty()) {
        const size_t length = WellFormedUtf8Length(Text);
        if (length == 0)
            return false;
        Text.remove_prefix(length);
    }
    return true;
}

std::string FromUtf8(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const size_t length = WellFormedUtf8Length(Text);
        if (length == 0) {
            out += Replacement;
            // Only one byte is skipped, so decoding resumes at the very next byte and each bad
            // byte yields one replacement.
            Text.remove_prefix(1);
        } else {
            // A lone zero byte is passed over, which drops NUL characters.
            if (length > 1 || Text[0] != '\0')
                out.append(Text.substr(0, length));
            Text.remove_prefix(length);
        }
    }
    return out;
}

std::string FromUtf16(std::string_view Bytes, bool BigEndian) {
    std::string out;
    out.reserve(Bytes.size());
    // An odd final byte is not a unit; it is handled after the loop.
    const size_t units = Bytes.size() / 2;
    const auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(Bytes[2 * i]);
        const auto b = static_cast<unsigned char>(Bytes[2 * i + 1]);
        return BigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // A high surrogate followed by a low one is combined. Example: D83D then DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += Replacement; // a surrogate without its partner
        } else {
            AppendUtf8(out, u);
        }
    }
    if (Bytes.size() % 2 != 0)
        out += Replacement; // half a code unit at the end
    return out;
}

// Windows-936 through iconv; a byte that does not start a valid character becomes U+FFFD.
std::string FromWindows936(std::string_view Bytes) {
    // GBK is tried only when the converter does not accept the name CP936.
    iconv_t handle = iconv_open("UTF-8", "CP936");
    if (handle == reinterpret_cast<iconv_t>(-1))
        handle = iconv_open("UTF-8", "GBK");
    if (handle == reinterpret_cast<iconv_t>(-1))
        return FromUtf8(Bytes); // no converter on this system: keep what can be kept
    std::string out;
    out.reserve(Bytes.size() * 3 / 2);
    char* in = const_cast<char*>(Bytes.data());
    size_t inLeft = Bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        // errno is saved at once because the append below may change it.
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the buffer is full; the loop empties it and calls iconv again. Any
        // other failure writes the replacement, skips one input byte and resets the converter's
        // state before going on.
        if (rc == static_cast<size_t>(-1) && error != E2BIG) {
            out += Replacement;
            ++in;
            --inLeft;
            iconv(handle, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(handle);
    return FromUtf8(out); // drops NUL characters like the other paths
}

} // namespace

std::string DecodeLanguageFileBytes(std::string_view Bytes) {
    if (Bytes.starts_with("\xFF\xFE"))
        return FromUtf16(Bytes.substr(2), false);
    if (Bytes.starts_with("\xFE\xFF"))
        return FromUtf16(Bytes.substr(2), true);
    if (Bytes.starts_with("\xEF\xBB\xBF"))
        return FromUtf8(Bytes.substr(3));
    // A file without a mark that is valid UTF-8 throughout is taken as UTF-8 even if it would also
    // decode as Windows-936; pure ASCII always takes this path.
    if (IsValidUtf8(Bytes))
        return FromUtf8(Bytes);
    return FromWindows936(Bytes);
}
