#pragma once

#include "SimClock.h"
#include "SimConfig.h"
#include "SimEeprom.h"
#include "SimFlash.h"
#include "SimMicrowire.h"
#include "SimSpiEeprom.h"
#include "SpiBatchSteps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct TSimStatistics {
    uint64_t transfers = 0;
    uint64_t bytes = 0;
    uint64_t statusPolls = 0;
    uint64_t virtualUs = 0;
};

// The emulated CH341A with its socket: plug state, the open connection, the stream mode, the virtual
// clock and the fault settings, in front of the SPI flash and the I2C EEPROM. Every public call is
// serialised by one lock, so the driver's entry points, the control calls of tests and tools and the
// notification thread can meet without races. Device events go to the sink given at construction,
// which must not block (the notifier queues them).
class TSimDevice {
public:
    using TEventSink = std::function<void(uint32_t event)>;

    // Throws std::runtime_error when a chip image cannot be used.
    TSimDevice(const TSimConfig& config, TEventSink sink, TSimClock::TWallSource wall = {});

    TSimDevice(const TSimDevice&) = delete;
    TSimDevice& operator=(const TSimDevice&) = delete;

    // A fresh start: new chips, statistics cleared, the plug state as configured (an actual change of
    // it fires the arrival or removal event). Throws like the constructor, leaving the device as it was.
    void Reconfigure(const TSimConfig& config);
    // A re-read configuration: chips that are still the same keep their content and state; timings and
    // faults are taken over; the plug state is left alone.
    void Refresh(const TSimConfig& config);

    [[nodiscard]] int32_t Open();
    void Close();
    [[nodiscard]] bool SetStreamMode(uint32_t mode);
    [[nodiscard]] bool SpiTransfer(uint32_t chipSelect, uint32_t length, uint8_t* buffer);
    // A SpiBatch step list (see DriverAbi.h), run the way the USB driver runs it: each round of steps one
    // exchange, charged one round trip, the segments it carries, the SPI clock of every byte and the
    // waits of its polls; a poll that finds the chip still busy costs an exchange per further read and
    // a new round for the steps after it. The whole call counts as one transfer toward the faults; when
    // it is the one that pulls the programmer out, half its steps reach the chip.
    [[nodiscard]] bool SpiBatch(uint32_t chipSelect, uint32_t length, uint8_t* steps);
    [[nodiscard]] bool ReadEeprom(uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer);
    [[nodiscard]] bool WriteEeprom(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer);
    // WriteEepromPages (ordinal 107), made of the USB driver's exchanges (EepromPageRound.h) and charged
    // as the real device takes them: per exchange one round trip, its 32-byte OUT segments, nine I2C
    // clocks per byte on the bus and the waits in the stream, then any acknowledge polls. The part
    // refuses a page whose device byte comes during a write cycle; the driver then polls, sends it
    // again and waits twice as long from then on, until the device is reopened.
    [[nodiscard]] bool WriteEepromPages(uint32_t model, uint32_t address, uint32_t length,
                                        const uint8_t* buffer);
    // The Microwire entry points, clocked on the 93-series part's pins (an empty socket reads DO high).
    [[nodiscard]] bool MicrowireTransfer(uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word);
    [[nodiscard]] bool MicrowireWaitReady(uint32_t timeoutMs);
    [[nodiscard]] bool MicrowireRead(uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer);

    // Plugging in and pulling out the programmer; true when the state changed (and the event fired).
    bool Plug();
    bool Unplug();
    [[nodiscard]] bool Plugged();

    [[nodiscard]] TSimStatistics Statistics();
    void ResetStatistics();
    void SetFollowWall(bool follow);
    // The emulated programmer's clock.
    [[nodiscard]] uint64_t NowUs();

    // Content access as with the chip taken out of the socket; false when out of range or no chip.
    [[nodiscard]] uint32_t FlashSize();
    [[nodiscard]] int FlashStatus();
    [[nodiscard]] int FlashFourByteMode();
    [[nodiscard]] bool ReadFlash(uint32_t address, uint32_t length, uint8_t* out);
    [[nodiscard]] bool WriteFlash(uint32_t address, uint32_t length, const uint8_t* data);
    [[nodiscard]] uint32_t EepromSize();
    [[nodiscard]] bool ReadEepromContent(uint32_t address, uint32_t length, uint8_t* out);
    [[nodiscard]] bool WriteEepromContent(uint32_t address, uint32_t length, const uint8_t* data);
    [[nodiscard]] uint32_t MicrowireSize();
    [[nodiscard]] bool ReadMicrowireContent(uint32_t address, uint32_t length, uint8_t* out);
    [[nodiscard]] bool WriteMicrowireContent(uint32_t address, uint32_t length, const uint8_t* data);

private:
    [[nodiscard]] bool Usable() const { return plugged_ && open_; }
    // Runs an EEPROM call; `part` is the number of bytes the call gets through (fewer when the
    // programmer is pulled out half-way).
    [[nodiscard]] bool EepromCall(uint32_t length, const uint8_t* buffer,
                                  const std::function<bool(uint32_t part, TI2cCost&)>& call);
    [[nodiscard]] uint64_t I2cUs(const TI2cCost& cost) const;
    // Of an EEPROM write of `length` bytes cut off after `part`, the bytes of the whole pieces before it.
    [[nodiscard]] static uint32_t WholePieces(uint32_t model, uint32_t address, uint32_t length,
                                              uint32_t part);
    // The exchanges of WriteEepromPages for `length` bytes, stored and charged to `cost`.
    [[nodiscard]] bool EepromPageRounds(uint32_t model, uint32_t address, uint32_t length,
                                        const uint8_t* data, TI2cCost& cost);
    // Counts a call toward the fault that pulls the programmer out during a transfer; true for the
    // call it strikes.
    [[nodiscard]] bool CutOffNow();
    // Clocks one frame through the flash: chip select falls at selectUs, each byte takes byteNs.
    void ClockFrame(uint32_t chipSelect, uint8_t* buffer, uint32_t length, uint64_t selectUs,
                    uint64_t byteNs);
    // One round of a batch from step `first` on; `limit` steps at most (for a cut-off call).
    void BatchRound(uint32_t chipSelect, std::span<uint8_t> list, const std::vector<TSpiBatchStep>& steps,
                    std::size_t first, std::size_t limit);
    void CountTransfer(uint64_t bytes);
    void RemoveLocked();
    // Keeps the 93-series part when the re-read configuration describes the same one.
    void RefreshMicrowire(const TMicrowireConfig& config);
    // In realtime mode, waits (without the lock) until the wall time has caught up with the clock.
    void KeepPace(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    TEventSink sink_;
    TSimClock clock_;
    TSimConfig config_;
    std::unique_ptr<TSimFlash> flash_; // null: empty socket
    // A 25-series EEPROM in the SPI socket instead of the flash; null: none.
    std::unique_ptr<TSimSpiEeprom> spiEeprom_;
    std::unique_ptr<TSimEeprom> eeprom_;
    std::unique_ptr<TSimMicrowire> microwire_; // null: no [microwire] part
    bool plugged_ = false;
    bool open_ = false;
    uint32_t streamMode_ = 0;
    uint64_t transfersSinceConfigure_ = 0;
    uint64_t callsSinceConfigure_ = 0;
    TSimStatistics statistics_;
    uint64_t statisticsStartUs_ = 0;
    // Added to the waits of batch polls after the chip was found slower than expected; 0 at each open.
    uint32_t batchExtraWaitUs_ = 0;
    // Added to the in-stream waits of EEPROM page writes after the part refused a page; 0 at each open.
    uint32_t eepromExtraWaitMs_ = 0;
};
