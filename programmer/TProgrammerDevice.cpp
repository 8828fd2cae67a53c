#include "TProgrammerDevice.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

template <std::size_t Size>
std::string BoundedText(const char (&Text)[Size]) {
    return std::string(Text, strnlen(Text, Size));
}

} // namespace

std::vector<TProgrammerDevice> ListProgrammerDevices(DriverListDevicesFn ListDevices) {
    if (ListDevices == nullptr)
        return {TProgrammerDevice{}};
    std::array<DriverDeviceInfo, DRIVER_MAX_DEVICES> answers{};
    const uint32_t present = ListDevices(answers.data(), DRIVER_MAX_DEVICES);
    const uint32_t filled = std::min(present, DRIVER_MAX_DEVICES);
    std::vector<TProgrammerDevice> devices;
    for (uint32_t i = 0; i < filled; ++i) {
        const DriverDeviceInfo& answer = answers[i];
        if (DeviceListed(devices, answer.index))
            continue;
        devices.push_back({answer.index, BoundedText(answer.path), BoundedText(answer.serial)});
    }
    std::sort(devices.begin(), devices.end(),
              [](const TProgrammerDevice& A, const TProgrammerDevice& B) { return A.Index < B.Index; });
    return devices;
}

bool DeviceListed(const std::vector<TProgrammerDevice>& Devices, uint32_t Index) {
    return std::any_of(Devices.begin(), Devices.end(),
                       [Index](const TProgrammerDevice& Device) { return Device.Index == Index; });
}
