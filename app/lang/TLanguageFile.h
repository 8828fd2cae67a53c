#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The contents of one language file: its sections and their key=value entries, in file order, as
// UTF-8 text (the bytes are decoded by DecodeLanguageFileBytes). Lines follow the initialisation-file
// rules: "[name]" opens a section, "key=value" is an entry, blanks around names and values are dropped,
// a value enclosed in matching quotes loses them, lines starting with ';' and other lines are ignored,
// and so are entries before the first section. Names are kept exactly as written.
class TLanguageFile {
public:
    struct TEntry {
        std::string Key;
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TEntry> Entries;
    };

    // A language file is a few hundred short lines; anything far beyond that is not one.
    static constexpr size_t MaxFileSize = 2 * 1024 * 1024;
    static constexpr size_t MaxEntries = 65536;

    // Throws std::runtime_error naming the file when it is missing, not a regular file, unreadable,
    // larger than MaxFileSize or holds more than MaxEntries entries.
    [[nodiscard]] static TLanguageFile Load(const std::string& Path);
    // Throws std::runtime_error when the text holds more than MaxEntries entries.
    [[nodiscard]] static TLanguageFile Parse(std::string_view Bytes);

    [[nodiscard]] const std::vector<TSection>& Sections() const { return FSections; }

    // The first value of Key in a section named Section, both compared ignoring ASCII letter case.
    [[nodiscard]] std::optional<std::string> Find(std::string_view Section, std::string_view Key) const;

private:
    std::vector<TSection> FSections;
};
