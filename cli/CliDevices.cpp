#include "CliDevices.h"

#include "CliCommands.h"
#include "CliOutput.h"
#include "TDriverLibrary.h"

#include <charconv>
#include <cstdio>

namespace {

std::string DeviceLine(const TProgrammerDevice& Device) {
    return std::to_string(Device.Index) + "\t" + Device.Path + "\t" + Device.Serial;
}

TJsonObject DeviceJson(const TProgrammerDevice& Device) {
    return TJsonObject()
        .Add("index", static_cast<int64_t>(Device.Index))
        .Add("path", Device.Path)
        .Add("serial", Device.Serial);
}

std::string NoSuchDeviceText(uint32_t Index, const std::vector<TProgrammerDevice>& Present) {
    std::string text = "no programmer with device index " + std::to_string(Index);
    if (Present.empty())
        return text + "; no programmer is present";
    text += "; the programmers present (index, path, serial):";
    for (const TProgrammerDevice& device : Present)
        text += "\n  " + DeviceLine(device);
    return text;
}

} // namespace

ECliNoSuchDevice::ECliNoSuchDevice(uint32_t Index, std::vector<TProgrammerDevice> Devices)
    : std::runtime_error(NoSuchDeviceText(Index, Devices)), Present(std::move(Devices)) {}

uint32_t DeviceOption(const TCliArguments& Arguments) {
    if (!Arguments.Has("--device"))
        return 0;
    const std::string text = Arguments.Value("--device");
    uint32_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw ECliUsage("--device takes a device index such as 0 or 1 (vellcrest-cli devices lists them)");
    return index;
}

void CheckChosenDevice(const TDriverLibrary& Library, const TCliArguments& Arguments) {
    if (!Arguments.Has("--device") || !Library.Loaded())
        return;
    std::vector<TProgrammerDevice> present = Library.Devices();
    if (!DeviceListed(present, DeviceOption(Arguments)))
        throw ECliNoSuchDevice(DeviceOption(Arguments), std::move(present));
}

int PrintDevices(const std::vector<TProgrammerDevice>& Devices, bool Json) {
    for (const TProgrammerDevice& device : Devices)
        if (Json)
            PrintJsonLine(DeviceJson(device));
        else
            std::printf("%s\n", DeviceLine(device).c_str());
    return Devices.empty() ? ceNoProgrammer : ceOk;
}

void ReportNoSuchDevice(const ECliNoSuchDevice& Error, bool Json) {
    std::fprintf(stderr, "vellcrest-cli: %s\n", Error.what());
    if (!Json)
        return;
    std::vector<TJsonObject> devices;
    for (const TProgrammerDevice& device : Error.Present)
        devices.push_back(DeviceJson(device));
    PrintJsonLine(TJsonObject()
                      .Add("result", "no-programmer")
                      .Add("exit", ceNoProgrammer)
                      .Add("error", Error.what())
                      .Add("devices", devices));
}
