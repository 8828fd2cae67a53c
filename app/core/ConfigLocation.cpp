#include "ConfigLocation.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string ConfigFolder(const std::string& ProgramFolder) {
    if (access(ProgramFolder.c_str(), W_OK) == 0)
        return ProgramFolder;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::filesystem::path(home) / ".config";
    else
        return ProgramFolder;
    const auto folder = base / "vellcrest";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder.string() + "/";
}

std::string ExecutableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return exe.parent_path().string() + "/";
}

std::string DataLocation(const std::string& ProgramFolder, const std::string& InstalledFolder,
                         const std::string& Name) {
    std::error_code ignored;
    const std::filesystem::path local = std::filesystem::path(ProgramFolder) / Name;
    if (std::filesystem::exists(local, ignored) || InstalledFolder.empty())
        return local.string();
    const std::filesystem::path installed = std::filesystem::path(InstalledFolder) / Name;
    return std::filesystem::exists(installed, ignored) ? installed.string() : local.string();
}

namespace {

std::string InstalledFolder(const std::string& ProgramFolder, const char* Relative, const char* BuiltIn) {
    std::error_code ignored;
    const std::filesystem::path underPrefix = std::filesystem::path(ProgramFolder) / ".." / Relative;
    if (std::filesystem::is_directory(underPrefix, ignored))
        return std::filesystem::weakly_canonical(underPrefix, ignored).string();
    return BuiltIn;
}

} // namespace

std::string InstalledDataFolder(const std::string& ProgramFolder) {
    return InstalledFolder(ProgramFolder, VELLCREST_DATA_RELATIVE, VELLCREST_DATA_DIR);
}

std::string InstalledDriverFolder(const std::string& ProgramFolder) {
    return InstalledFolder(ProgramFolder, VELLCREST_DRIVER_RELATIVE, VELLCREST_DRIVER_DIR);
}
