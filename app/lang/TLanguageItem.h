#pragma once

#include "TLangFont.h"

#include <string>

// One language file the storage offers, as its header ("!Global") describes it.
struct TLanguageItem {
    int LanguageID = 0;           // Windows language identifier, e.g. 1033
    std::string LanguageName;     // "!LanguageName", even when empty
    std::string Abbreviation;     // the system's three-letter abbreviation, e.g. "ENU"
    std::string LanguageFileName; // the file's name without folder and extension
    std::string LanguageDirName;  // the identifier in decimal
    std::string Author;           // "!TranslationAuthor"
    std::string AuthorEmail;      // "!TranslationAuthorEmail"
    TLangFont DefaultFont;        // "!TranslationDefaultFont" when present
    std::string FilePath;         // the file the translations are loaded from
};
