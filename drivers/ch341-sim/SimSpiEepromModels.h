#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A 25-series SPI EEPROM part as its data sheet gives it.
struct TSpiEepromModel {
    const char* name;
    uint32_t size;
    uint32_t page;
    uint32_t addressBytes;
};

// The part of that name (letter case ignored), from the chip database's table; empty when unknown.
[[nodiscard]] std::optional<TSpiEepromModel> SpiEepromModelNamed(const std::string& name);
