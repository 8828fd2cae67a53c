#pragma once

#include <locale.h>

#include <memory>
#include <string>

namespace filter_detail {

// The process's locale as the filter uses it: collation and case mapping of strings, the decimal
// separator of numbers, the AM and PM words of times, the date and time formats of the fallback
// conversion. Taken from the locale the process has set with setlocale(); a process that has set none
// (the "C" or "POSIX" locale) gets C.UTF-8, which orders by code point but still maps case for all of
// Unicode.
class TFilterLocale {
public:
    // A snapshot of the process's current locale.
    [[nodiscard]] static TFilterLocale Current();
    // The named locale; falls back to C.UTF-8 (or C) when it is not installed.
    [[nodiscard]] static TFilterLocale Named(const char* Name);

    [[nodiscard]] locale_t Handle() const { return Locale.get(); }
    [[nodiscard]] const std::string& DecimalSeparator() const { return Decimal; }
    [[nodiscard]] const std::string& AmWord() const { return Am; }
    [[nodiscard]] const std::string& PmWord() const { return Pm; }

private:
    struct TFreeLocale {
        void operator()(locale_t Locale) const { freelocale(Locale); }
    };
    explicit TFilterLocale(locale_t Locale);

    std::shared_ptr<std::remove_pointer_t<locale_t>> Locale;
    std::string Decimal = ".";
    std::string Am = "AM";
    std::string Pm = "PM";
};

} // namespace filter_detail
