#pragma once

#include <string>
#include <vector>

// One language the system knows: a Windows language identifier, its BCP 47 tag and the system's
// three-letter abbreviation ("ENU" for 1033).
struct TSystemLanguage {
    int LanguageID = 0;
    std::string Tag;
    std::string Abbreviation;
};

// The system language list: the Windows language identifiers a language file may name. A language
// file whose identifier is not in this list is not offered. A language's name in the menu is the one its
// file gives, so the list keeps no names of its own.
class TLanguages {
public:
    [[nodiscard]] static const TLanguages& Instance();

    [[nodiscard]] const std::vector<TSystemLanguage>& Items() const { return FItems; }
    // The first entry with this identifier, null when the system knows no such language.
    [[nodiscard]] const TSystemLanguage* Find(int LanguageID) const;

private:
    TLanguages();

    std::vector<TSystemLanguage> FItems;
};
