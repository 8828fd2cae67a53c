#pragma once

#include "DeviceEntries.h"
#include "TDriverApi.h"
#include "TMicrowireApi.h"
#include "TProgrammerDevice.h"

#include <string>
#include <vector>

// Why a driver library is not in use.
enum class TDriverLoadFailure {
    None,              // loaded and bound, or never asked to load
    CannotLoad,        // the file is missing or the system refused it; the detail is the system's reason
    NoExportFunction,  // it exports no DriverExportByOrdinal; the detail is that name
    MissingEntryPoint, // it lacks one of the seven entry points; the detail is its ordinal
};

// The loaded driver library, its seven bound entry points and the optional ones it offers.
//
// Entry points are bound through the library's one exported function, DriverExportByOrdinal, never by
// symbol name. A library that cannot be loaded or lacks one of the seven ordinals is not used at all:
// Api() then answers with the failing stand-ins and LoadError() says why.
class TDriverLibrary {
public:
    TDriverLibrary();
    ~TDriverLibrary();
    TDriverLibrary(const TDriverLibrary&) = delete;
    TDriverLibrary& operator=(const TDriverLibrary&) = delete;

    // Folders searched for a relative library name: the program folder, then the installed driver folder.
    void SetSearchFolders(std::vector<std::string> Folders) { SearchFolders = std::move(Folders); }

    // Loads FileName and binds the entry points; false when loading or binding failed.
    bool LoadDriverLibrary(const std::string& FileName);
    // Releases the library; the entry points fall back to the stand-ins.
    void FreeDriverLibrary();

    [[nodiscard]] const TDriverApi& Api() const { return DriverApi; }
    // The library's clock (the optional entry point), or null when it offers none.
    [[nodiscard]] DriverCurrentTimeUsFn CurrentTimeUs() const { return CurrentTime; }
    // The library's batch exchange of SPI frames (the optional entry point), or null when it offers none:
    // the program then sends every frame on its own, as before.
    [[nodiscard]] TSpiBatchEntry SpiBatch() const { return Batch; }
    // The library's page writing of 24-series EEPROMs, several pages to an exchange (the optional entry
    // point), or null when it offers none: the program then writes with WriteEeprom, as before.
    [[nodiscard]] TEepromPagesEntry WriteEepromPages() const { return EepromPages; }
    // The library's Microwire entry points (optional); none bound when it lacks any of them.
    [[nodiscard]] const TMicrowireApi& Microwire() const { return MicrowireEntries; }

    // Several programmers. The entry points above address the chosen device whatever index the caller
    // passes (the program passes 0); device 0 unless chosen otherwise. The choice outlasts a reload.
    void SelectDevice(uint32_t Index);
    [[nodiscard]] uint32_t SelectedDevice() const { return Device; }
    // The programmers present (ListDevices, optional): without it, one programmer, device index 0;
    // nothing while no library is loaded.
    [[nodiscard]] std::vector<TProgrammerDevice> Devices() const;
    [[nodiscard]] bool Loaded() const { return Module != nullptr; }
    [[nodiscard]] const std::string& LoadedPath() const { return Path; }
    [[nodiscard]] const std::string& LoadError() const { return Error; }
    // The same reason in parts, for a message in the user's language: what failed, the library as
    // it was named, and the detail that goes with the failure.
    [[nodiscard]] TDriverLoadFailure Failure() const { return FailureKind; }
    [[nodiscard]] const std::string& RequestedName() const { return Requested; }
    [[nodiscard]] const std::string& FailureDetail() const { return Detail; }

private:
    std::vector<std::string> SearchFolders;
    void* Module = nullptr;
    TDriverApi DriverApi;
    DriverCurrentTimeUsFn CurrentTime = nullptr;
    TSpiBatchEntry Batch;
    TEepromPagesEntry EepromPages;
    TMicrowireApi MicrowireEntries;
    TDeviceEntries LibraryEntries; // as the library exports them, for every device index
    DriverListDevicesFn ListDevices = nullptr;
    uint32_t Device = 0;
    std::string Path;
    std::string Error;
    TDriverLoadFailure FailureKind = TDriverLoadFailure::None;
    std::string Requested;
    std::string Detail;
};
