#include "TDriverLibrary.h"

#include "DriverPath.h"

#include <dlfcn.h>

namespace {

template <typename Entry>
bool Bind(DriverExportByOrdinalFn Export, unsigned Ordinal, Entry& Target, std::string& Error,
          std::string& Detail) {
    void* entry = Export(Ordinal);
    if (entry == nullptr) {
        Error = "the driver library does not export entry point " + std::to_string(Ordinal);
        Detail = std::to_string(Ordinal);
        return false;
    }
    Target = reinterpret_cast<typename Entry::Pointer>(entry);
    return true;
}

} // namespace

TDriverLibrary::TDriverLibrary() : DriverApi(TDriverApi::Unbound()) {}

TDriverLibrary::~TDriverLibrary() {
    FreeDriverLibrary();
}

bool TDriverLibrary::LoadDriverLibrary(const std::string& FileName) {
    FreeDriverLibrary();
    Error.clear();
    Detail.clear();
    FailureKind = TDriverLoadFailure::None;
    Requested = FileName;
    Path = ResolveDriverPath(FileName, SearchFolders);
    void* module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        FailureKind = TDriverLoadFailure::CannotLoad;
        Detail = why ? why : "unknown error";
        Error = "cannot load the driver library " + FileName + ": " + Detail;
        return false;
    }
    auto exportByOrdinal = reinterpret_cast<DriverExportByOrdinalFn>(dlsym(module, DRIVER_EXPORT_SYMBOL));
    if (exportByOrdinal == nullptr) {
        FailureKind = TDriverLoadFailure::NoExportFunction;
        Detail = DRIVER_EXPORT_SYMBOL;
        Error = "the driver library " + FileName + " has no " DRIVER_EXPORT_SYMBOL;
        dlclose(module);
        return false;
    }
    TDriverApi api = TDriverApi::Unbound();
    auto bind = [&](unsigned Ordinal, auto& Target) {
        return Bind(exportByOrdinal, Ordinal, Target, Error, Detail);
    };
    const bool complete = bind(DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY, api.RegisterDeviceNotify) &&
                          bind(DRIVER_ORDINAL_OPEN_DEVICE, api.OpenDevice) &&
                          bind(DRIVER_ORDINAL_CLOSE_DEVICE, api.CloseDevice) &&
                          bind(DRIVER_ORDINAL_SET_STREAM_MODE, api.SetStreamMode) &&
                          bind(DRIVER_ORDINAL_SPI_TRANSFER, api.SpiTransfer) &&
                          bind(DRIVER_ORDINAL_READ_EEPROM, api.ReadEeprom) &&
                          bind(DRIVER_ORDINAL_WRITE_EEPROM, api.WriteEeprom);
    if (!complete) {
        FailureKind = TDriverLoadFailure::MissingEntryPoint;
        Error = FileName + ": " + Error;
        dlclose(module);
        return false;
    }
    Module = module;
    CurrentTime = reinterpret_cast<DriverCurrentTimeUsFn>(exportByOrdinal(DRIVER_ORDINAL_CURRENT_TIME_US));
    LibraryEntries = {
        api, reinterpret_cast<DriverSpiBatchFn>(exportByOrdinal(DRIVER_ORDINAL_SPI_BATCH)),
        reinterpret_cast<DriverWriteEepromFn>(exportByOrdinal(DRIVER_ORDINAL_WRITE_EEPROM_PAGES)),
        TMicrowireApi::Bind(exportByOrdinal)};
    ListDevices = reinterpret_cast<DriverListDevicesFn>(exportByOrdinal(DRIVER_ORDINAL_LIST_DEVICES));
    SelectDevice(Device);
    return true;
}

void TDriverLibrary::SelectDevice(uint32_t Index) {
    Device = Index;
    if (Module == nullptr)
        return;
    const TDeviceEntries entries = EntriesForDevice(LibraryEntries, Index);
    DriverApi = entries.Api;
    Batch = entries.Batch;
    EepromPages = entries.EepromPages;
    MicrowireEntries = entries.Microwire;
}

std::vector<TProgrammerDevice> TDriverLibrary::Devices() const {
    if (Module == nullptr)
        return {};
    return ListProgrammerDevices(ListDevices);
}

void TDriverLibrary::FreeDriverLibrary() {
    DriverApi = TDriverApi::Unbound();
    CurrentTime = nullptr;
    Batch = nullptr;
    EepromPages = nullptr;
    MicrowireEntries = {};
    LibraryEntries = {};
    ListDevices = nullptr;
    if (Module != nullptr) {
        dlclose(Module);
        Module = nullptr;
    }
}
