#pragma once

#include "SimConfig.h"
#include "SimMemory.h"

#include <cstdint>
#include <memory>

// What one EEPROM call puts on the I2C bus, for the programmer to turn into time.
struct TI2cCost {
    uint64_t busBytes = 0;   // bytes clocked on the bus, nine clocks each
    uint64_t roundTrips = 0; // USB exchanges with the programmer
    uint64_t packets = 0;    // 32-byte USB packets they carry, both ways
    // Write transactions that each start a write cycle, which the driver waits out by polling.
    uint64_t writeCycles = 0;
    uint64_t writeCycleUs = 0; // the length of one
    uint64_t extraUs = 0;      // waits in the stream and acknowledge polls, already worked out
};

// A 24-series I2C EEPROM at the level of the driver's EEPROM calls, moving data as the USB driver does:
// reads in 128-byte transactions, writes in pieces of the page every part of the size shares, each its
// own write transaction with its own write cycle, stored as the chip's page buffer stores it.
class TSimEeprom {
public:
    // Throws std::runtime_error when the image file cannot be used.
    explicit TSimEeprom(const TEepromConfig& config);

    // Takes over the write cycle and the write-protect switch from a re-read configuration.
    void UpdateSettings(const TEepromConfig& config);

    [[nodiscard]] static uint32_t SizeOfModel(uint32_t model);
    // The page of the usual part of a size; [eeprom] page names another.
    [[nodiscard]] static uint32_t PageOfModel(uint32_t model);
    // The largest write transaction the driver makes: the smallest page among the parts of that size in
    // the chip table, safe for every one of them.
    [[nodiscard]] static uint32_t WritePieceOfModel(uint32_t model);
    // This chip's page: a write transaction that runs past its end wraps round to the page's start.
    [[nodiscard]] uint32_t Page() const {
        return config_.page != 0 ? config_.page : PageOfModel(config_.model);
    }
    [[nodiscard]] uint32_t Size() const { return SizeOfModel(config_.model); }

    // False when the call addresses another model (the chip does not answer) or runs past the end.
    [[nodiscard]] bool Read(uint32_t model, uint32_t address, uint32_t length, uint8_t* out,
                            TI2cCost& cost) const;
    [[nodiscard]] bool Write(uint32_t model, uint32_t address, uint32_t length, const uint8_t* data,
                             TI2cCost& cost);

    // Whether the part answers a call for this model and range (the model is its own, the range inside it).
    [[nodiscard]] bool Addresses(uint32_t model, uint32_t address, uint32_t length) const;
    // One page write transaction the part acknowledged, stored as its page buffer stores it; true when it
    // starts a write cycle (a write-protected part starts none).
    bool StorePage(uint32_t at, uint32_t length, const uint8_t* data);
    [[nodiscard]] uint64_t WriteCycleUs() const { return uint64_t{config_.writeCycleMs} * 1000; }

    void ReadContent(uint32_t address, uint32_t length, uint8_t* out) const;
    void WriteContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    void StorePageWrite(uint32_t at, uint32_t length, const uint8_t* data);

    TEepromConfig config_;
    std::unique_ptr<TSimMemory> memory_;
};
