#include "TRecentFiles.h"

#include "ConfigKeys.h"
#include "TIniFile.h"

#include <algorithm>

namespace {

std::string KeyOf(size_t Index) {
    return ConfigKeys::RecentFileKey + std::to_string(Index + 1);
}

} // namespace

bool TRecentFiles::Acceptable(const std::string& Path) {
    // Config.ini drops blanks at the ends of a value: such a name would not come back as written.
    if (Path.empty() || Path.front() != '/' || Path.back() == ' ' || Path.size() > MaxPathLength)
        return false;
    return std::none_of(Path.begin(), Path.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

void TRecentFiles::Add(const std::string& Path) {
    if (!Acceptable(Path))
        return;
    Remove(Path);
    Entries.insert(Entries.begin(), Path);
    if (Entries.size() > MaxCount)
        Entries.resize(MaxCount);
}

void TRecentFiles::Remove(const std::string& Path) {
    std::erase(Entries, Path);
}

void TRecentFiles::Read(const TIniFile& Ini) {
    Entries.clear();
    for (size_t i = 0; i < MaxCount; ++i) {
        const std::string path = Ini.ReadString(ConfigKeys::RecentFiles, KeyOf(i), "");
        if (Acceptable(path) && std::find(Entries.begin(), Entries.end(), path) == Entries.end())
            Entries.push_back(path);
    }
}

void TRecentFiles::Write(TIniFile& Ini) const {
    for (size_t i = 0; i < MaxCount; ++i)
        Ini.WriteString(ConfigKeys::RecentFiles, KeyOf(i), i < Entries.size() ? Entries[i] : std::string());
}
