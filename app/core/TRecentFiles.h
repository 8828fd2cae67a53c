#pragma once

#include <string>
#include <vector>

class TIniFile;

// The files opened or saved last, newest first, at most MaxCount, each once. Kept in Config.ini,
// section [RecentFiles], as File1 (newest) to File8; an empty key is no entry.
//
// The section comes from a file the user may edit: an entry that is not an absolute path, holds a
// control character or ends in a blank, is longer than MaxPathLength or repeats an earlier one is passed
// over, and keys other than File1..File8 are never read.
class TRecentFiles {
public:
    static constexpr size_t MaxCount = 8;
    static constexpr size_t MaxPathLength = 4096;

    [[nodiscard]] const std::vector<std::string>& Files() const { return Entries; }

    // Puts Path first (moving it up when it is already listed); the oldest falls off beyond MaxCount.
    void Add(const std::string& Path);
    void Remove(const std::string& Path);
    void Clear() { Entries.clear(); }

    void Read(const TIniFile& Ini);
    // Writes all MaxCount keys, so that entries gone from the list are gone from the file too. Throws
    // what TIniFile throws when the file cannot be written.
    void Write(TIniFile& Ini) const;

    [[nodiscard]] static bool Acceptable(const std::string& Path);

private:
    std::vector<std::string> Entries;
};
