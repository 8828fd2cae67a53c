#pragma once

#include "TDriverApi.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What the self-test expects of the socket: nothing named (an SPI flash of any kind, no EEPROM), or
// the chip that --chip names.
struct TSelfTestChip {
    std::string Name;
    bool Eeprom = false;
    uint32_t EepromModel = 0;
    uint32_t Size = 0;
    std::optional<std::array<uint8_t, 3>> JedecId; // the SPI flash's, when the database has one
};

// The checks a developer asks a bug reporter for, on an open programmer: where the programmer is on
// USB, the JEDEC ID read three times, the first 64 KiB read twice, an I2C probe that an empty EEPROM
// socket must not answer, and the SPI clock the read timing suggests. Prints a plain report on stdout;
// true when every check agrees.
[[nodiscard]] bool RunSelfTest(const TDriverApi& Api, const std::string& DriverName,
                               const std::optional<TSelfTestChip>& Chip);
