#include "THexTranslation.h"

#include "EHexEditor.h"

#include <iconv.h>

namespace {

// The code page of a translation as iconv names it.
const char* CodePageOf(THexTranslationKind kind) {
    switch (kind) {
    case THexTranslationKind::tkDos8:
    case THexTranslationKind::tkASCII:
        return "CP437";
    case THexTranslationKind::tkMac:
        return "MACINTOSH";
    case THexTranslationKind::tkBCD:
        return "IBM038";
    default:
        return nullptr;
    }
}

// One byte of the code page as a BMP character, 0 when iconv has no character for it.
char16_t ConvertByte(iconv_t cd, uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 4)
        return 0;
    const uint32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    return code < 0x10000 ? static_cast<char16_t>(code) : 0;
}

} // namespace

THexTranslation::THexTranslation(THexTranslationKind kind) : Kind_(kind) {
    for (int b = 0; b < 256; ++b)
        ToDisplay_[b] = static_cast<char16_t>(b);
    if (const char* codePage = CodePageOf(kind)) {
        iconv_t cd = iconv_open("UTF-32LE", codePage);
        for (int b = 0; b < 256; ++b) {
            const bool outside = kind == THexTranslationKind::tkASCII && b >= 128;
            if (cd == reinterpret_cast<iconv_t>(-1))
                ToDisplay_[b] = b < 128 && kind != THexTranslationKind::tkBCD ? static_cast<char16_t>(b) : 0;
            else
                ToDisplay_[b] = outside ? 0 : ConvertByte(cd, static_cast<uint8_t>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    ToDataLow_.fill(-1);
    for (int b = 255; b >= 0; --b) {
        const char16_t ch = ToDisplay_[b];
        if (ch < 256 && (ch != 0 || b == 0))
            ToDataLow_[ch] = static_cast<int16_t>(b);
    }
}

int THexTranslation::ToData(char16_t ch) const {
    if (ch < 256)
        return ToDataLow_[ch];
    for (int b = 0; b < 256; ++b)
        if (ToDisplay_[b] == ch)
            return b;
    return -1;
}

void THexTranslation::SetCustomTables(const std::array<char16_t, 256>& toDisplay,
                                      const std::array<char16_t, 256>& toData) {
    if (Kind_ != THexTranslationKind::tkCustom)
        throw EHexEditor("Only the custom translation takes tables");
    ToDisplay_ = toDisplay;
    for (int c = 0; c < 256; ++c)
        ToDataLow_[c] = toData[c] <= 0xFF ? static_cast<int16_t>(toData[c]) : int16_t{-1};
}

const char* THexTranslation::LongName(THexTranslationKind kind) {
    switch (kind) {
    case THexTranslationKind::tkAsIs:
        return "Windows";
    case THexTranslationKind::tkDos8:
        return "Dos 8 bits";
    case THexTranslationKind::tkASCII:
        return "ASCII 7 bits";
    case THexTranslationKind::tkMac:
        return "Macintosh";
    case THexTranslationKind::tkBCD:
        return "EBCDIC codepage 38";
    case THexTranslationKind::tkCustom:
        return "Custom translation";
    }
    return "";
}

const char* THexTranslation::ShortName(THexTranslationKind kind) {
    switch (kind) {
    case THexTranslationKind::tkAsIs:
        return "WIN";
    case THexTranslationKind::tkDos8:
        return "DOS";
    case THexTranslationKind::tkASCII:
        return "ASC";
    case THexTranslationKind::tkMac:
        return "MAC";
    case THexTranslationKind::tkBCD:
        return "BCD";
    case THexTranslationKind::tkCustom:
        return "Cust";
    }
    return "";
}
