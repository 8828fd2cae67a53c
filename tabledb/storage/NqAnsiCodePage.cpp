/*
 * Converts text between UTF-8 and a process-wide 8-bit code page through iconv, and provides UTF-8
 * helpers for UTF-16 length and case-insensitive comparison. The code page name lives in one
 * global guarded by a mutex. Set validates a name by opening a converter before storing it, and
 * each conversion reads the name and opens its own TIconv. Pure ASCII input skips iconv entirely.
 */
#include "NqAnsiCodePage.h"

#include "NqError.h"

#include <cerrno>
#include <cwctype>
#include <iconv.h>
#include <mutex>

namespace {

// Guards gName, since Set and Get may run on different threads.
std::mutex gMutex;
std::string gName = TNqAnsiCodePage::kDefault;

// Any byte at 0x80 or above makes the text non-ASCII. Only pure-ASCII text is returned unchanged
// without a converter.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One converter, opened per call: conversions are short and rare enough.
class TIconv {
public:
    TIconv(const std::string& to, const std::string& from) : FHandle(iconv_open(to.c_str(), from.c_str())) {
        // iconv_open signals failure with (iconv_t)-1 and not with null.
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw ENqDBError("Unknown code page conversion " + from + " -> " + to);
    }
    // Copying is deleted so that each handle is closed exactly once.
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts all of input; on a byte sequence that cannot be converted it skips `skip(input)` bytes
    // and writes `replacement`.
    template <typename Skip>
    std::string Convert(std::string_view input, std::string_view replacement, Skip skip) {
        std::string out;
        char buffer[256];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            // iconv advances in and outPtr and reduces both counters, so whatever it converted
            // before stopping is appended even on an error.
            const std::size_t rc = iconv(FHandle, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            // E2BIG only means the 256-byte buffer filled up, and the loop continues with a fresh
            // buffer. Any other error means an unconvertible or incomplete sequence.
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // The skip is capped at inLeft, so the loop can never step past the input.
                const std::size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
                in += n;
                inLeft -= n;
                out.append(replacement);
                // Resets the converter's shift state after the skipped bytes, so conversion
                // restarts cleanly.
                iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // A call with null input lets a stateful encoding write its closing bytes.
        iconv(FHandle, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return out;
    }

private:
    iconv_t FHandle;
};

std::size_t Utf8SequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    // The length comes from the lead byte. For example, 0xE4 begins a 3-byte sequence. A stray
    // continuation byte (0x80 to 0xBF) counts as one byte.
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && lead < 0xC0)
        n = 1;
    std::size_t i = 1;
    // Stops at the first byte that is not a continuation, so a truncated sequence yields fewer
    // bytes than the lead announced.
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Decodes one code point and advances; malformed input yields U+FFFD for one byte.
char32_t NextCodePoint(std::string_view& s) {
    const std::size_t n = Utf8SequenceLength(s);
    const auto lead = static_cast<unsigned char>(s[0]);
    char32_t cp;
    if (n == 1)
        cp = lead < 0x80 ? lead : 0xFFFD;
    else {
        // 0x7F >> n keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
        cp = lead & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i)
            cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    s.remove_prefix(n);
    return cp;
}

} // namespace

void TNqAnsiCodePage::Set(const std::string& name) {
    // The probe throws for a name iconv does not know. Because it runs before the lock is taken, a
    // bad name leaves the current code page unchanged.
    TIconv probe("UTF-8", name);
    std::lock_guard lock(gMutex);
    gName = name;
}

std::string TNqAnsiCodePage::Get() {
    std::lock_guard lock(gMutex);
    return gName;
}

std::string TNqAnsiCodePage::FromUtf8(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    // Get copies the name under the lock, so a concurrent Set cannot change it during this
    // conversion.
    TIconv conv(Get(), "UTF-8");
    // An invalid UTF-8 sequence is skipped whole, by its UTF-8 length, and replaced by one '?'.
    return conv.Convert(utf8, "?", Utf8SequenceLength);
}

std::string TNqAnsiCodePage::ToUtf8(std::string_view ansi) {
    if (IsAscii(ansi))
        return std::string(ansi);
    TIconv conv("UTF-8", Get());
    // Each undecodable byte is replaced on its own by the UTF-8 encoding of U+FFFD.
    return conv.Convert(ansi, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; });
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty())
        units += NextCodePoint(utf8) > 0xFFFF ? 2 : 1;
    return units;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // Code points are compared in pairs, so texts of different lengths fail at the end check. For
    // example, "abc" against "ab" returns false.
    while (!a.empty() && !b.empty()) {
        const char32_t ca = NextCodePoint(a);
        const char32_t cb = NextCodePoint(b);
        if (ca != cb && std::towupper(static_cast<wint_t>(ca)) != std::towupper(static_cast<wint_t>(cb)))
            return false;
    }
    return a.empty() && b.empty();
}
