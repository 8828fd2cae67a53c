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
// file whose identifier is not in this list is not offered. The names come from a name source the
// GUI installs (the toolkit's locale names); without one the name of a language is its tag.
class TLanguages {
public:
    using TNameSource = std::string (*)(const std::string& Tag);

    [[nodiscard]] static const TLanguages& Instance();

    [[nodiscard]] const std::vector<TSystemLanguage>& Items() const { return FItems; }
    // The first entry with this identifier, null when the system knows no such language.
    [[nodiscard]] const TSystemLanguage* Find(int LanguageID) const;
    // The localized name of a language.
    [[nodiscard]] static std::string NameOf(const TSystemLanguage& Language);

    static void SetNameSource(TNameSource Source);

private:
    TLanguages();

    std::vector<TSystemLanguage> FItems;
};
