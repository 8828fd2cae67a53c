/*
 * Keeps the list of language files found in one folder and the translation table of the current
 * one. SetLanguagePath normalises the folder and calls ScanLanguages, which reads only each file's
 * !Global header into a TLanguageItem. LoadLanguage later reads the chosen file in full into
 * FTable, which Find answers from. Both ScanLanguages and LoadLanguage clear the table and the
 * loaded flag first, so a failed step never leaves an earlier language's strings in place.
 */
#include "TIniLangFileStorage.h"

#include "AsciiText.h"
#include "TLanguageFile.h"
#include "TLanguages.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr std::string_view GlobalSection = "!Global";
constexpr std::string_view StringsSection = "!Strings";

// "!LanguageID" as a decimal integer; anything else is 0.
int ParseLanguageID(const std::string& Text) {
    // A leading '+' is dropped because from_chars does not accept one.
    std::string_view digits = Text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Empty text, overflow or any other character, such as in " 12" or "12a", gives 0.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

// The "*.ini" files of a folder (the extension in any letter case), in name order.
std::vector<std::filesystem::path> LanguageFiles(const std::string& Folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(Folder, error);
    // An error opening or stepping through the folder ends the scan with what was found so far; a
    // missing folder gives an empty list.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code statusError;
        // Passing statusError keeps is_regular_file from throwing; an entry whose status cannot be
        // read counts as not a regular file.
        if (ascii::SameText(path.extension().string(), ".ini") && fs::is_regular_file(path, statusError))
            files.push_back(path);
    }
    // Sorting before the cut makes the kept files the first MaxLanguageFiles in path order,
    // whatever order the directory returned.
    std::sort(files.begin(), files.end());
    if (files.size() > TIniLangFileStorage::MaxLanguageFiles)
        files.resize(TIniLangFileStorage::MaxLanguageFiles);
    return files;
}

} // namespace

void TIniLangFileStorage::SetLanguagePath(const std::string& Folder) {
    FLanguagePath = Folder;
    if (!FLanguagePath.empty() && FLanguagePath.back() != '/')
        FLanguagePath += '/';
    ScanLanguages();
}

void TIniLangFileStorage::ScanLanguages() {
    FLanguages.clear();
    FTable.clear();
    // Reset before the empty-path return, so clearing the path also clears the current language.
    FCurrentIndex = -1;
    FLoaded = false;
    if (FLanguagePath.empty())
        return;
    for (const auto& path : LanguageFiles(FLanguagePath)) {
        TLanguageFile file;
        try {
            file = TLanguageFile::Load(path.string());
        } catch (const std::runtime_error&) {
            continue; // unreadable: not offered, like a file without a valid identifier
        }
        const auto header = [&](std::string_view Key) { return file.Find(GlobalSection, Key).value_or(""); };
        const int id = ParseLanguageID(header("!LanguageID"));
        // 0 is never looked up, so a missing or malformed !LanguageID drops the file.
        const TSystemLanguage* system = id != 0 ? TLanguages::Instance().Find(id) : nullptr;
        if (!system)
            continue;
        TLanguageItem item;
        item.LanguageID = id;
        item.Abbreviation = system->Abbreviation;
        item.LanguageFileName = path.stem().string();
        // The folder name is the decimal identifier; for example, 7 gives "7".
        item.LanguageDirName = std::to_string(id);
        item.LanguageName = header("!LanguageName");
        item.Author = header("!TranslationAuthor");
        item.AuthorEmail = header("!TranslationAuthorEmail");
        // A font text that Apply rejects is otherwise ignored, but any fields before the bad one
        // have already been set.
        if (const std::string font = header("!TranslationDefaultFont"); !font.empty())
            (void)item.DefaultFont.Apply(font);
        item.FilePath = path.string();
        FLanguages.push_back(std::move(item));
    }
}

int TIniLangFileStorage::IndexOfLanguageID(int LanguageID) const {
    for (size_t i = 0; i < FLanguages.size(); ++i)
        if (FLanguages[i].LanguageID == LanguageID)
            return static_cast<int>(i);
    return -1;
}

void TIniLangFileStorage::LoadLanguage(int Index) {
    FTable.clear();
    FLoaded = false;
    FLastError.clear();
    if (Index < 0 || static_cast<size_t>(Index) >= FLanguages.size()) {
        FCurrentIndex = -1;
        return;
    }
    // Set before reading, so the language stays current even when its file fails to load.
    FCurrentIndex = Index;
    TLanguageFile file;
    try {
        file = TLanguageFile::Load(FLanguages[static_cast<size_t>(Index)].FilePath);
    } catch (const std::runtime_error& e) {
        FLastError = e.what();
        return;
    }
    for (const auto& section : file.Sections()) {
        if (ascii::SameText(section.Name, GlobalSection))
            continue;
        const bool plain = ascii::SameText(section.Name, StringsSection);
        for (const auto& entry : section.Entries)
            // The first occurrence of a key counts, as with any initialisation-file lookup.
            FTable.try_emplace(plain ? entry.Key : section.Name + "." + entry.Key, entry.Value);
    }
    FLoaded = true;
    // Reached only after a successful read, so a failed load keeps the previous language's font.
    FLanguageFont = TLangFont{};
    if (const auto font = file.Find(GlobalSection, "!TranslationDefaultFont"); font && !font->empty())
        (void)FLanguageFont.Apply(*font);
}

const std::string* TIniLangFileStorage::Find(const std::string& Key) const {
    const auto it = FTable.find(Key);
    // The pointer stays valid until the next load or scan clears the table.
    return it == FTable.end() ? nullptr : &it->second;
}
