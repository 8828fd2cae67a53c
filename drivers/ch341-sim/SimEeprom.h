#pragma once

#include "SimConfig.h"
#include "SimMemory.h"

#include <cstdint>
#include <memory>

// What one EEPROM call puts on the I2C bus, for the programmer to turn into time.
struct TI2cCost {
    uint64_t busBytes = 0;     // bytes clocked on the bus, nine clocks each
    uint64_t roundTrips = 0;   // USB exchanges with the programmer
    uint64_t writeCycleUs = 0; // time the chip spends storing the written pages
};

// A 24-series I2C EEPROM at the level of the driver's EEPROM calls: sequential reads and page-wise
// writes of a chip selected by model number (0 = 24C01 ... 12 = 24C4096).
class TSimEeprom {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimEeprom(const TEepromConfig& config);

    // Takes over the write cycle and the write-protect switch from a re-read configuration.
    void UpdateSettings(const TEepromConfig& config);

    [[nodiscard]] static uint32_t SizeOfModel(uint32_t model);
    [[nodiscard]] static uint32_t PageOfModel(uint32_t model);
    [[nodiscard]] uint32_t Size() const { return SizeOfModel(config_.model); }

    // False when the call addresses another model (the chip does not answer) or runs past the end.
    [[nodiscard]] bool Read(uint32_t model, uint32_t address, uint32_t length, uint8_t* out,
                            TI2cCost& cost) const;
    [[nodiscard]] bool Write(uint32_t model, uint32_t address, uint32_t length, const uint8_t* data,
                             TI2cCost& cost);

    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    [[nodiscard]] bool Addresses(uint32_t model, uint32_t address, uint32_t length) const;

    TEepromConfig config_;
    std::unique_ptr<TSimMemory> memory_;
};
