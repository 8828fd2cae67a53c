/*
 * Matches the user's locale environment against the language files on offer. MessagesLocale reads
 * the environment. LocaleLanguageID splits the locale name and compares its language and country
 * with the tag that TLanguages holds for each offered identifier, split by SplitTag.
 */
#include "LocaleLanguage.h"

#include "AsciiText.h"
#include "TLanguages.h"

#include <cstdlib>

namespace {

// The language and country of a tag ("sr-Latn-CS": "sr" and "cs"), lower case; a script in the
// middle is passed over.
void SplitTag(const std::string& Tag, std::string& Language, std::string& Country) {
    const auto first = Tag.find('-');
    Language = ascii::ToLower(Tag.substr(0, first));
    Country = first == std::string::npos ? std::string() : ascii::ToLower(Tag.substr(Tag.rfind('-') + 1));
}

} // namespace

std::string MessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
            return value;
    return {};
}

int LocaleLanguageID(const std::string& Locale, const std::vector<TLanguageItem>& Languages) {
    // language[_COUNTRY][.codeset][@modifier]
    const std::string name = Locale.substr(0, Locale.find_first_of(".@"));
    const auto underscore = name.find('_');
    const std::string language = ascii::ToLower(name.substr(0, underscore));
    const std::string country =
        underscore == std::string::npos ? std::string() : ascii::ToLower(name.substr(underscore + 1));
    // No locale set, or the C or POSIX locale, never selects a language.
    if (language.empty() || language == "c" || language == "posix")
        return 0;

    int sameLanguage = 0;
    for (const auto& item : Languages) {
        // Identifiers that TLanguages does not know are passed over.
        const TSystemLanguage* known = TLanguages::Instance().Find(item.LanguageID);
        if (known == nullptr)
            continue;
        std::string tagLanguage, tagCountry;
        SplitTag(known->Tag, tagLanguage, tagCountry);
        if (tagLanguage != language)
            continue;
        // An exact country match returns at once; otherwise the first same-language item is kept
        // as a fallback. Example: for de_AT with only de-DE offered, de-DE's identifier is
        // returned.
        if (!country.empty() && tagCountry == country)
            return item.LanguageID;
        if (sameLanguage == 0)
            sameLanguage = item.LanguageID;
    }
    return sameLanguage;
}
