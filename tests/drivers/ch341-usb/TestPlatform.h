#pragma once

#include "FakeCh341.h"

// The entry points of this test build run on a fake CH341A that each test can replace.
TFakeCh341& CurrentDevice();
void ReplaceDevice(const TFakeConfig& config);
