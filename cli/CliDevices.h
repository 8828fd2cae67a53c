#pragma once

#include "CliArguments.h"
#include "TProgrammerDevice.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TDriverLibrary;

// --device N named a programmer that is not present: exit status 3, with the list of those that are.
class ECliNoSuchDevice : public std::runtime_error {
public:
    ECliNoSuchDevice(uint32_t Index, std::vector<TProgrammerDevice> Present);
    std::vector<TProgrammerDevice> Present;
};

// The device index of --device (0 without it); a usage error for anything but a number.
[[nodiscard]] uint32_t DeviceOption(const TCliArguments& Arguments);

// With --device: throws ECliNoSuchDevice when the loaded library does not list the chosen programmer.
void CheckChosenDevice(const TDriverLibrary& Library, const TCliArguments& Arguments);

// devices: one programmer per line, "INDEX<tab>PATH<tab>SERIAL", or with --json one object per line.
// Exit status 0, or 3 when none is present.
[[nodiscard]] int PrintDevices(const std::vector<TProgrammerDevice>& Devices, bool Json);

// The failure of ECliNoSuchDevice on stderr, and with --json as a JSON line on stdout.
void ReportNoSuchDevice(const ECliNoSuchDevice& Error, bool Json);
