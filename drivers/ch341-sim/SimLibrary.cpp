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

std::vector<TSimConfig> LoadConfigsFromFile() {
    std::string path;
    if (const char* named = std::getenv("CH341SIM_CONFIG"); named != nullptr && *named != '\0')
        path = named;
    else if (const std::string beside = LibraryFolder() + "/ch341sim.ini"; FileExists(beside))
        path = beside;
    else
        return ParseSimDevices("", {}, TimingFromEnvironment());
    try {
        return ParseSimDevices(ReadConfigFile(path), FolderOf(path), TimingFromEnvironment());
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
    try {
        configs_ = LoadConfigsFromFile();
    } catch (const std::exception& error) {
        // The faulty file is read again at each open, which fails until it is mended.
        Report(error);
        configs_ = {TSimConfig{}};
    }
    std::lock_guard lock(mutex_);
    if (BuildLocked(0) == nullptr) {
        configs_.front() = TSimConfig{};
        (void)BuildLocked(0);
    }
}

TSimDevice* TSimLibrary::BuildLocked(uint32_t index) {
    if (index >= configs_.size())
        return nullptr;
    std::unique_ptr<TSlot>& slot = slots_[index];
    if (!slot)
        slot = std::make_unique<TSlot>();
    if (!slot->device) {
        TSlot* events = slot.get();
        try {
            slot->device = std::make_unique<TSimDevice>(
                configs_[index], [events](uint32_t event) { events->notifier.Post(event); });
        } catch (const std::exception& error) {
            Report(error);
            return nullptr;
        }
    }
    return slot->device.get();
}

TSimDevice* TSimLibrary::DeviceAt(uint32_t index) {
    if (index == 0)
        return &Device();
    std::lock_guard lock(mutex_);
    return BuildLocked(index);
}

TSimNotifier* TSimLibrary::NotifierAt(uint32_t index) {
    std::lock_guard lock(mutex_);
    if (index >= configs_.size())
        return nullptr;
    if (!slots_[index])
        slots_[index] = std::make_unique<TSlot>();
    return &slots_[index]->notifier;
}

bool TSimLibrary::ControlDevice(uint32_t index) {
    if (DeviceAt(index) == nullptr)
        return false;
    std::lock_guard lock(mutex_);
    controlled_ = index;
    return true;
}

TSimDevice& TSimLibrary::Controlled() {
    TSimDevice* device = DeviceAt(controlled_);
    return device != nullptr ? *device : Device();
}

TSimDevice& TSimLibrary::Current() {
    TSimDevice* device = DeviceAt(current_);
    return device != nullptr ? *device : Device();
}

bool TSimLibrary::RefreshConfiguration(uint32_t index) {
    std::lock_guard configLock(configMutex_);
    std::vector<TSimConfig> configs;
    if (!ownText_) {
        try {
            configs = LoadConfigsFromFile();
        } catch (const std::exception& error) {
            Report(error);
            return false;
        }
    }
    std::lock_guard lock(mutex_);
    if (!ownText_)
        configs_ = std::move(configs);
    if (index >= configs_.size()) {
        Report(std::runtime_error("no device " + std::to_string(index) + ": the configuration offers " +
                                  std::to_string(configs_.size())));
        return false;
    }
    const bool built = slots_[index] && slots_[index]->device;
    if (!built) {
        if (BuildLocked(index) == nullptr)
            return false;
    } else {
        try {
            slots_[index]->device->Refresh(configs_[index]);
        } catch (const std::exception& error) {
            Report(error);
            return false;
        }
    }
    current_ = index;
    return true;
}

void TSimLibrary::Configure(const char* text) {
    std::lock_guard configLock(configMutex_);
    std::vector<TSimConfig> configs =
        text != nullptr ? ParseSimDevices(text, {}, TimingFromEnvironment()) : LoadConfigsFromFile();
    std::lock_guard lock(mutex_);
    for (uint32_t index = 0; index < MaxSimDevices; ++index) {
        std::unique_ptr<TSlot>& slot = slots_[index];
        if (!slot || !slot->device)
            continue;
        if (index < configs.size())
            slot->device->Reconfigure(configs[index]);
        else
            slot->device.reset(); // no longer offered: built afresh should it come back
    }
    configs_ = std::move(configs);
    ownText_ = text != nullptr;
    if (controlled_ >= configs_.size())
        controlled_ = 0;
    if (current_ >= configs_.size())
        current_ = 0;
}

uint32_t TSimLibrary::ListDevices(DriverDeviceInfo* devices, uint32_t capacity) {
    std::lock_guard lock(mutex_);
    uint32_t present = 0;
    for (uint32_t index = 0; index < configs_.size(); ++index) {
        const TSlot* slot = slots_[index].get();
        const bool plugged =
            slot != nullptr && slot->device ? slot->device->Plugged() : configs_[index].programmer.present;
        if (!plugged)
            continue;
        if (devices != nullptr && present < capacity) {
            DriverDeviceInfo& info = devices[present];
            info = DriverDeviceInfo{};
            info.index = index;
            std::snprintf(info.path, sizeof info.path, "sim:%u", index);
            std::snprintf(info.serial, sizeof info.serial, "%s", configs_[index].programmer.serial.c_str());
        }
        ++present;
    }
    return present;
}

// Reads the configuration as the library is loaded, not at the first call.
__attribute__((constructor)) static void LoadAtStart() {
    (void)TSimLibrary::Instance();
}
