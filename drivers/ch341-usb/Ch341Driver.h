#pragma once

#include "Ch341Transport.h"
#include "DriverClock.h"
#include "EepromAddressing.h"
#include "EepromGeometry.h"
#include "SpiBatchSteps.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TI2cStream;
class TMicrowireStream;

struct TDriverTimeouts {
    unsigned transferMs = 1000;    // one exchange with the programmer
    uint64_t writeCycleUs = 25000; // ACK polling after an EEPROM page write
    unsigned drainMs = 20;         // reading stale answers after a failed exchange
};

// The programmer's SPI and I2C operations on top of a transport: the stream mode, SPI transfers under
// one chip select with the answers exchanged in place, and 24-series EEPROM reads and writes by model
// number. Every operation is bounded by the time-outs, so a missing chip or a pulled cable ends in a
// failure instead of a hang. Not thread-safe: the library serialises the calls.
class TCh341Driver {
public:
    TCh341Driver(TCh341Transport& transport, TDriverClock& clock);

    TCh341Driver(const TCh341Driver&) = delete;
    TCh341Driver& operator=(const TCh341Driver&) = delete;

    // Opens the programmer and puts its pins into SPI order; an open device is closed first.
    [[nodiscard]] TOpenResult Open();
    void Close();
    [[nodiscard]] bool IsOpen() const { return open_; }

    // Bits 1-0: I2C clock; bit 2: dual-lane SPI (not supported, refused); bit 7: SPI bytes most
    // significant bit first.
    [[nodiscard]] bool SetStreamMode(uint32_t mode);
    // Shifts `length` bytes out of the buffer and replaces them by the bytes shifted in, under one
    // chip select. The buffer is left alone when the transfer fails.
    [[nodiscard]] bool SpiTransfer(uint32_t chipSelect, uint32_t length, uint8_t* buffer);
    // A SpiBatch step list (see DriverAbi.h), each round of it one exchange: every frame a write of its
    // own, all of them and the IN transfers for their answers submitted together, never an IN more than
    // the frames answer. A poll's first status read goes in the round after a pin delay of its wait.
    [[nodiscard]] bool SpiBatch(uint32_t chipSelect, uint32_t length, uint8_t* steps);
    // `addressing` names the family of a model-10 part whose device byte differs from the 24xx1024's.
    [[nodiscard]] bool ReadEeprom(uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer,
                                  TEepromAddressing addressing = TEepromAddressing::Standard);
    // Returns when the last page's write cycle has ended.
    [[nodiscard]] bool WriteEeprom(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer,
                                   TEepromAddressing addressing = TEepromAddressing::Standard);
    // WriteEeprom with several page writes to one exchange, the part's longest write cycle waited out in
    // the stream between them (EepromPageRound.h). A page the part refused because it was still busy is
    // sent again once acknowledge polling finds it ready, and later exchanges wait longer. Returns when
    // the part acknowledges again after the last page.
    [[nodiscard]] bool WriteEepromPages(uint32_t model, uint32_t address, uint32_t length,
                                        const uint8_t* buffer,
                                        TEepromAddressing addressing = TEepromAddressing::Standard);

    // Microwire (93-series EEPROMs), clocked on the pins (Ch341DriverMicrowire.cpp); `format` and the
    // opcodes as the driver ABI gives them. A word of a 16-bit part sits low byte first.
    [[nodiscard]] bool MicrowireTransfer(uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word);
    // True once DO reports ready; false when it is still low after `timeoutMs` on the driver's clock.
    [[nodiscard]] bool MicrowireWaitReady(uint32_t timeoutMs);
    [[nodiscard]] bool MicrowireRead(uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer);

    void SetTimeouts(const TDriverTimeouts& timeouts) { timeouts_ = timeouts; }

private:
    [[nodiscard]] bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs);
    [[nodiscard]] bool BatchRound(uint32_t chipSelect, std::span<uint8_t> list,
                                  const std::vector<TSpiBatchStep>& steps, std::size_t first);
    [[nodiscard]] bool Send(const std::vector<uint8_t>& bytes);
    [[nodiscard]] bool I2cExchange(const TI2cStream& stream, std::vector<uint8_t>& answers);
    [[nodiscard]] bool WaitWriteCycle(uint8_t deviceByte);
    // The part's geometry for an EEPROM call; empty when the device is closed, the model unknown, the
    // buffer missing or the range outside the part.
    [[nodiscard]] std::optional<TEepromGeometry> EepromCallGeometry(uint32_t model,
                                                                    TEepromAddressing addressing,
                                                                    uint32_t address, uint32_t length,
                                                                    const uint8_t* buffer) const;
    // Sends the stream's segments (as many writes as they need) and returns the DO level of every sample.
    [[nodiscard]] bool PinExchange(const TMicrowireStream& stream, std::vector<bool>& samples);
    // Reads and drops answers left over from an exchange that failed half-way, so they are not taken
    // for the answers of the next one.
    void Drain();

    TCh341Transport& transport_;
    TDriverClock& clock_;
    TDriverTimeouts timeouts_;
    bool open_ = false;
    bool msbFirst_ = false;
    bool stale_ = false;
    // Added to the waits of batch polls after the chip was found slower than expected; 0 at each open.
    uint32_t batchExtraWaitUs_ = 0;
    // The I2C clock bits of the stream mode, and the milliseconds added to the in-stream wait between
    // EEPROM pages after a part refused a page (both reset at each open).
    uint32_t i2cClock_ = 0;
    uint32_t eepromExtraWaitMs_ = 0;
};
