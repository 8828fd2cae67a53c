#include "DriverPath.h"
#include "AsciiText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

bool IsFile(const std::filesystem::path& Path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(Path, ignored);
}

std::string FindIn(const std::string& Name, const std::vector<std::string>& Folders) {
    if (Name.empty())
        return {};
    const std::filesystem::path path(Name);
    if (path.is_absolute())
        return IsFile(path) ? Name : std::string();
    for (const auto& folder : Folders) {
        if (folder.empty())
            continue;
        const auto candidate = std::filesystem::path(folder) / path;
        if (IsFile(candidate))
            return candidate.string();
    }
    return {};
}

bool EndsWithDll(const std::string& Name) {
    if (Name.size() < 4)
        return false;
    return ascii::SameText(std::string_view(Name).substr(Name.size() - 4), ".dll");
}

} // namespace

std::string MapDriverName(const std::string& FileName) {
    if (!EndsWithDll(FileName))
        return FileName;
    const std::filesystem::path path(FileName);
    std::string stem = path.filename().string();
    stem.resize(stem.size() - 4);
    std::transform(stem.begin(), stem.end(), stem.begin(), ascii::Lower);
    return "lib" + stem + ".so";
}

std::string ResolveDriverPath(const std::string& FileName, const std::vector<std::string>& Folders) {
    if (auto found = FindIn(FileName, Folders); !found.empty())
        return found;
    const std::string mapped = MapDriverName(FileName);
    if (mapped == FileName)
        return FileName;
    if (auto found = FindIn(mapped, Folders); !found.empty())
        return found;
    return mapped;
}
