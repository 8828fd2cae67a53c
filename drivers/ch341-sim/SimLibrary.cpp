#include "SimLibrary.h"

#include "DriverAbi.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::streamoff MaxConfigBytes = 1 << 20;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DriverExportByOrdinal), &info) == 0 || info.dli_fname == nullptr)
        return ".";
    return FolderOf(info.dli_fname);
}

bool FileExists(const std::string& path) {
    std::ifstream file(path);
    return file.good();
}

std::string ReadConfigFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read the configuration file '" + path + "'");
    file.seekg(0, std::ios::end);
    if (file.tellg() > MaxConfigBytes)
        throw std::runtime_error("the configuration file '" + path + "' is larger than 1 MiB");
    file.seekg(0);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// CH341SIM_TIMING picks the busy times of a configuration that names no profile of its own, so a whole
// test run can be repeated with the data sheets' maxima.
TTimingProfile TimingFromEnvironment() {
    const char* named = std::getenv("CH341SIM_TIMING");
    if (named == nullptr || *named == '\0')
        return TTimingProfile::Typical;
    const auto profile = TimingProfileNamed(named);
    if (!profile)
        throw std::runtime_error(std::string("CH341SIM_TIMING = '") + named + "': expected typical or max");
    return *profile;
}

TSimConfig LoadConfigFromFile() {
    std::string path;
    if (const char* named = std::getenv("CH341SIM_CONFIG"); named != nullptr && *named != '\0')
        path = named;
    else if (const std::string beside = LibraryFolder() + "/ch341sim.ini"; FileExists(beside))
        path = beside;
    else
        return ParseSimConfig("", {}, TimingFromEnvironment());
    try {
        return ParseSimConfig(ReadConfigFile(path), FolderOf(path), TimingFromEnvironment());
    } catch (const std::exception& error) {
        if (std::string(error.what()).find(path) != std::string::npos)
            throw;
        throw std::runtime_error(path + ": " + error.what());
    }
}

void Report(const std::exception& error) {
    std::fprintf(stderr, "ch341sim: %s\n", error.what());
}

} // namespace

TSimLibrary& TSimLibrary::Instance() {
    static TSimLibrary library;
    return library;
}

TSimLibrary::TSimLibrary() {
    auto sink = [this](uint32_t event) { notifier_.Post(event); };
    try {
        device_ = std::make_unique<TSimDevice>(LoadConfigFromFile(), sink);
    } catch (const std::exception& error) {
        // The faulty file is read again at each open, which fails until it is mended.
        Report(error);
        device_ = std::make_unique<TSimDevice>(TSimConfig{}, sink);
    }
}

bool TSimLibrary::RefreshConfiguration() {
    std::lock_guard lock(configMutex_);
    if (ownText_)
        return true;
    try {
        device_->Refresh(LoadConfigFromFile());
        return true;
    } catch (const std::exception& error) {
        Report(error);
        return false;
    }
}

void TSimLibrary::Configure(const char* text) {
    std::lock_guard lock(configMutex_);
    device_->Reconfigure(text != nullptr ? ParseSimConfig(text, {}, TimingFromEnvironment())
                                         : LoadConfigFromFile());
    ownText_ = text != nullptr;
}

// Reads the configuration as the library is loaded, not at the first call.
__attribute__((constructor)) static void LoadAtStart() {
    (void)TSimLibrary::Instance();
}
