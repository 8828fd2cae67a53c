#pragma once

#include "TLangFont.h"
#include "TLanguageItem.h"

#include <string>
#include <unordered_map>
#include <vector>

// The language files of one folder, side by side: every "*.ini" whose header names a language the
// system knows is offered. Only the headers are read by a scan; a language's translations are loaded
// when it becomes the current one.
//
// File layout: section "!Global" holds the header ("!LanguageID", "!LanguageName",
// "!TranslationAuthor", "!TranslationAuthorEmail", "!TranslationDefaultFont"); the keys of section
// "!Strings" enter the table as they stand; a key K of any other section S enters it as "S.K". Table
// keys are case-sensitive and taken exactly as the file writes them.
class TIniLangFileStorage {
public:
    // Folders with more language files than this are read up to this many (in name order).
    static constexpr size_t MaxLanguageFiles = 256;

    [[nodiscard]] const std::string& LanguagePath() const { return FLanguagePath; }
    // Sets the folder (a trailing '/' is added when missing) and scans it.
    void SetLanguagePath(const std::string& Folder);
    // Reads the headers of the folder's language files again; no language is current afterwards.
    void ScanLanguages();

    [[nodiscard]] const std::vector<TLanguageItem>& Languages() const { return FLanguages; }
    // The index of the first language with this identifier, -1 when none has it.
    [[nodiscard]] int IndexOfLanguageID(int LanguageID) const;

    // Makes language Index current and loads its table; an index outside Languages makes none
    // current. A file that cannot be read leaves the table empty (LastError says why); the language
    // still counts as current.
    void LoadLanguage(int Index);
    [[nodiscard]] int CurrentIndex() const { return FCurrentIndex; }
    // True when the current language's file was read.
    [[nodiscard]] bool Loaded() const { return FLoaded; }
    [[nodiscard]] const std::string& LastError() const { return FLastError; }

    // The raw table value (no line-break conversion); null when the key is not in the table.
    [[nodiscard]] const std::string* Find(const std::string& Key) const;
    [[nodiscard]] size_t TableSize() const { return FTable.size(); }
    // The current language's font: the default GUI font (nothing set) changed by
    // "!TranslationDefaultFont" of the last file loaded.
    [[nodiscard]] const TLangFont& LanguageFont() const { return FLanguageFont; }

private:
    std::string FLanguagePath;
    std::vector<TLanguageItem> FLanguages;
    std::unordered_map<std::string, std::string> FTable;
    int FCurrentIndex = -1;
    bool FLoaded = false;
    std::string FLastError;
    TLangFont FLanguageFont;
};
