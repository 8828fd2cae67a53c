/*
 * Wraps a locale_t handle that the object owns, shared among copies and freed through freelocale
 * when the last copy goes. The constructor reads the decimal separator and the AM and PM words
 * once, using ".", "AM" and "PM" when the locale's text is empty or unusable. Current copies the
 * process's global locale and, when collation and character type are plain C, moves only those two
 * categories to C.UTF-8. Named opens a locale by name with fallbacks.
 */
#include "FilterLocale.h"

#include <langinfo.h>

#include <cstring>
#include <initializer_list>
#include <new>

namespace filter_detail {
namespace {

bool IsPlainCLocale(const char* Name) {
    return Name == nullptr || std::strcmp(Name, "C") == 0 || std::strcmp(Name, "POSIX") == 0;
}

locale_t OpenLocale(const char* Name) {
    // Tries Name, then C.UTF-8, then C. A null Name is skipped. If none opens, a copy of the
    // process's global locale is used.
    for (const char* Candidate : {Name, "C.UTF-8", "C"}) {
        if (Candidate == nullptr)
            continue;
        if (locale_t Locale = newlocale(LC_ALL_MASK, Candidate, nullptr))
            return Locale;
    }
    locale_t Process = duplocale(LC_GLOBAL_LOCALE);
    if (Process == nullptr)
        throw std::bad_alloc();
    return Process;
}

bool IsUtf8Codeset(locale_t Locale) {
    const char* Codeset = nl_langinfo_l(CODESET, Locale);
    return Codeset != nullptr && (std::strcmp(Codeset, "UTF-8") == 0 || std::strcmp(Codeset, "utf8") == 0);
}

bool IsAscii(const char* Text) {
    for (; *Text != 0; ++Text)
        if (static_cast<unsigned char>(*Text) >= 0x80)
            return false;
    return true;
}

// A locale text usable in UTF-8 filter text, or Fallback when it is empty or in another encoding.
std::string LocaleText(locale_t Locale, nl_item Item, const char* Fallback) {
    const char* Text = nl_langinfo_l(Item, Locale);
    // Filter text is UTF-8, so non-ASCII locale text is used only when the locale's codeset is
    // UTF-8.
    if (Text == nullptr || *Text == 0 || (!IsAscii(Text) && !IsUtf8Codeset(Locale)))
        return Fallback;
    return Text;
}

} // namespace

TFilterLocale::TFilterLocale(locale_t Handle) : Locale(Handle, TFreeLocale{}) {
    Decimal = LocaleText(Handle, RADIXCHAR, ".");
    Am = LocaleText(Handle, AM_STR, "AM");
    Pm = LocaleText(Handle, PM_STR, "PM");
}

TFilterLocale TFilterLocale::Current() {
    locale_t Process = duplocale(LC_GLOBAL_LOCALE);
    if (Process == nullptr)
        throw std::bad_alloc();
    if (IsPlainCLocale(setlocale(LC_COLLATE, nullptr)) && IsPlainCLocale(setlocale(LC_CTYPE, nullptr))) {
        // Only collation and case mapping change; numbers and times keep the process's conventions.
        if (locale_t Utf8 = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C.UTF-8", Process))
            Process = Utf8;
    }
    return TFilterLocale(Process);
}

TFilterLocale TFilterLocale::Named(const char* Name) {
    return TFilterLocale(OpenLocale(Name));
}

} // namespace filter_detail
