/*
 * Builds the process-wide list of system languages from a fixed table of identifiers, tags and
 * abbreviations. Each row becomes a TSystemLanguage with its own strings when the single instance
 * is first created. Find looks an identifier up in that list. The instance is built on the first
 * call to Instance and lives until the program ends. Pointers that Find returns therefore stay
 * valid for as long as the program runs.
 */
#include "TLanguages.h"

namespace {

// One row of the fixed table. It holds string literals, so the table can be constexpr; the
// constructor copies them into std::string fields.
struct TLcidRow {
    int Id;
    const char* Tag;
    const char* Abbreviation;
};

// Windows language identifiers (the low 16 bits of a locale identifier).
constexpr TLcidRow LcidTable[] = {
    {0x0436, "af-ZA", "AFK"},      {0x041C, "sq-AL", "SQI"},      {0x045E, "am-ET", "AMH"},
    {0x0401, "ar-SA", "ARA"},      {0x0801, "ar-IQ", "ARI"},      {0x0C01, "ar-EG", "ARE"},
    {0x1401, "ar-DZ", "ARG"},      {0x1801, "ar-MA", "ARM"},      {0x042B, "hy-AM", "HYE"},
    {0x042C, "az-Latn-AZ", "AZE"}, {0x042D, "eu-ES", "EUQ"},      {0x0423, "be-BY", "BEL"},
    {0x0445, "bn-IN", "BNG"},      {0x141A, "bs-Latn-BA", "BSB"}, {0x0402, "bg-BG", "BGR"},
    {0x0403, "ca-ES", "CAT"},      {0x0804, "zh-CN", "CHS"},      {0x0404, "zh-TW", "CHT"},
    {0x0C04, "zh-HK", "ZHH"},      {0x1004, "zh-SG", "ZHI"},      {0x1404, "zh-MO", "ZHM"},
    {0x041A, "hr-HR", "HRV"},      {0x0405, "cs-CZ", "CSY"},      {0x0406, "da-DK", "DAN"},
    {0x0413, "nl-NL", "NLD"},      {0x0813, "nl-BE", "NLB"},      {0x0409, "en-US", "ENU"},
    {0x0809, "en-GB", "ENG"},      {0x0C09, "en-AU", "ENA"},      {0x1009, "en-CA", "ENC"},
    {0x1409, "en-NZ", "ENZ"},      {0x1809, "en-IE", "ENI"},      {0x1C09, "en-ZA", "ENS"},
    {0x4009, "en-IN", "ENN"},      {0x0425, "et-EE", "ETI"},      {0x0438, "fo-FO", "FOS"},
    {0x0429, "fa-IR", "FAR"},      {0x0464, "fil-PH", "FPO"},     {0x040B, "fi-FI", "FIN"},
    {0x040C, "fr-FR", "FRA"},      {0x080C, "fr-BE", "FRB"},      {0x0C0C, "fr-CA", "FRC"},
    {0x100C, "fr-CH", "FRS"},      {0x140C, "fr-LU", "FRL"},      {0x0462, "fy-NL", "FYN"},
    {0x0456, "gl-ES", "GLC"},      {0x0437, "ka-GE", "KAT"},      {0x0407, "de-DE", "DEU"},
    {0x0807, "de-CH", "DES"},      {0x0C07, "de-AT", "DEA"},      {0x1007, "de-LU", "DEL"},
    {0x0408, "el-GR", "ELL"},      {0x0447, "gu-IN", "GUJ"},      {0x040D, "he-IL", "HEB"},
    {0x0439, "hi-IN", "HIN"},      {0x040E, "hu-HU", "HUN"},      {0x040F, "is-IS", "ISL"},
    {0x0421, "id-ID", "IND"},      {0x083C, "ga-IE", "IRE"},      {0x0410, "it-IT", "ITA"},
    {0x0810, "it-CH", "ITS"},      {0x0411, "ja-JP", "JPN"},      {0x044B, "kn-IN", "KDI"},
    {0x043F, "kk-KZ", "KKZ"},      {0x0453, "km-KH", "KHM"},      {0x0412, "ko-KR", "KOR"},
    {0x0440, "ky-KG", "KYR"},      {0x0454, "lo-LA", "LAO"},      {0x0426, "lv-LV", "LVI"},
    {0x0427, "lt-LT", "LTH"},      {0x042F, "mk-MK", "MKI"},      {0x043E, "ms-MY", "MSL"},
    {0x043A, "mt-MT", "MLT"},      {0x0481, "mi-NZ", "MRI"},      {0x044E, "mr-IN", "MAR"},
    {0x0450, "mn-MN", "MON"},      {0x0455, "my-MM", "MYM"},      {0x0461, "ne-NP", "NEP"},
    {0x0414, "nb-NO", "NOR"},      {0x0814, "nn-NO", "NON"},      {0x0463, "ps-AF", "PAS"},
    {0x0415, "pl-PL", "PLK"},      {0x0416, "pt-BR", "PTB"},      {0x0816, "pt-PT", "PTG"},
    {0x0446, "pa-IN", "PAN"},      {0x0418, "ro-RO", "ROM"},      {0x0419, "ru-RU", "RUS"},
    {0x0C1A, "sr-Cyrl-CS", "SRB"}, {0x081A, "sr-Latn-CS", "SRL"}, {0x045B, "si-LK", "SIN"},
    {0x041B, "sk-SK", "SKY"},      {0x0424, "sl-SI", "SLV"},      {0x040A, "es-ES", "ESP"},
    {0x080A, "es-MX", "ESM"},      {0x0C0A, "es-ES", "ESN"},      {0x2C0A, "es-AR", "ESS"},
    {0x0441, "sw-KE", "SWK"},      {0x041D, "sv-SE", "SVE"},      {0x081D, "sv-FI", "SVF"},
    {0x0428, "tg-Cyrl-TJ", "TAJ"}, {0x0449, "ta-IN", "TAI"},      {0x0444, "tt-RU", "TTT"},
    {0x044A, "te-IN", "TEL"},      {0x041E, "th-TH", "THA"},      {0x041F, "tr-TR", "TRK"},
    {0x0442, "tk-TM", "TUK"},      {0x0422, "uk-UA", "UKR"},      {0x0420, "ur-PK", "URD"},
    {0x0443, "uz-Latn-UZ", "UZB"}, {0x042A, "vi-VN", "VIT"},      {0x0452, "cy-GB", "CYM"},
};

} // namespace

// reserve sizes FItems to the row count, so the push_back calls below never reallocate. The items
// keep the table's order, which is the order Find scans.
TLanguages::TLanguages() {
    FItems.reserve(std::size(LcidTable));
    for (const auto& row : LcidTable)
        FItems.push_back({row.Id, row.Tag, row.Abbreviation});
}

// A function-local static is constructed once, on the first call, and C++ makes that construction
// safe when several threads make the first call at once. Every caller gets the same object.
const TLanguages& TLanguages::Instance() {
    static const TLanguages languages;
    return languages;
}

// A linear scan in table order that returns the address of the first item whose identifier equals
// LanguageID, or null when none does. For example, Find(0x0409) returns the "en-US" row.
const TSystemLanguage* TLanguages::Find(int LanguageID) const {
    for (const auto& item : FItems)
        if (item.LanguageID == LanguageID)
            return &item;
    return nullptr;
}
