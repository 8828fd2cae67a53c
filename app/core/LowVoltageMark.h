#pragma once

#include "TMainTexts.h"

#include <string>

// A 1.8 V part on a CH341A's 3.3 V needs an adapter, so every list that names chips marks it, in the
// chosen language: "W25Q64FW [1.8 V]".
[[nodiscard]] bool IsLowVoltage(const std::string& Voltage);
// Name with the mark when Voltage (as the chip database gives it) is 1.8 V; Name unchanged otherwise.
[[nodiscard]] std::string WithLowVoltageMark(const std::string& Name, const std::string& Voltage,
                                             const TMainTexts& Texts);
