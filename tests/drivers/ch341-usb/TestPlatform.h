#pragma once

#include "FakeCh341.h"

#include <vector>

// The entry points of this test build run on fake CH341As on one bus, one by default, that each test
// can replace. Device index n is the n-th of them.
TFakeCh341& CurrentDevice(); // device 0
TFakeCh341& DeviceAt(std::size_t index);
void ReplaceDevice(const TFakeConfig& config);
void ReplaceDevices(const std::vector<TFakeConfig>& configs);
