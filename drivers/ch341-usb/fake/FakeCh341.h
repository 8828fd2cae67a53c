#pragma once

#include "Ch341Transport.h"
#include "DriverClock.h"
#include "FakeI2cBus.h"
#include "SimClock.h"
#include "SimConfig.h"
#include "SimFlash.h"
#include "SimMicrowire.h"
#include "SimSpiEeprom.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct TFakeConfig {
    TProgrammerConfig programmer; // SPI clock and USB round trip for the time model
    TSpiConfig spi;               // the SPI flash in the socket (spi.present false: none)
    TEepromConfig eeprom;
    bool eepromPresent = true;
    TEepromAddressing eepromAddressing = TEepromAddressing::Standard; // for a model-10 part
    TSpiEepromConfig spiEeprom; // a 25-series EEPROM in the flash's place (spiEeprom.present)
    // A 93-series part wired to the pins (microwire.present): D0 its CS, D3 CLK, D5 DI, D7 DO.
    TMicrowireConfig microwire;
    // Where the device list shows it, and its serial number.
    std::string path = "1-1";
    std::string serial;
};

// One chip-select frame as the fake saw it: which lines were low and how many data segments and bytes
// were clocked meanwhile.
struct TFakeSpiFrame {
    uint8_t lines = 0; // bit n set: CSn was low
    std::size_t segments = 0;
    std::size_t bytes = 0;
};

// A CH341A at the other end of the transport, for tests and benchmarks. It takes each 32-byte packet of
// an OUT transfer as a segment and interprets it as the chip does: pin (UIO) commands that drive the
// chip selects, SPI data segments shifted least significant bit first, and I2C sub-commands on a bus
// with an EEPROM. SPI answers come from the emulated programmer's flash model once the frame's chip
// select is released (the model takes a whole transaction at once); every data segment is answered with
// one IN packet, and IN transfers take packets as a USB bulk read does, ending at a short packet.
// Like the chip, it holds one answer it cannot send: it takes no further OUT packet while more answers
// are owed than IN transfers wait for them, so a host that sends ahead of its reads stalls.
//
// Time is virtual: each exchange costs one USB round trip plus the time the chip spends clocking the
// bytes it handled; an IN transfer left unanswered costs the exchange's time-out. Faults: unplugging,
// a board in UART mode, refused opens, answers that stop or come short.
class TFakeCh341 final : public TCh341Transport {
public:
    explicit TFakeCh341(const TFakeConfig& config = {});

    [[nodiscard]] TOpenResult Open() override;
    void Close() override;
    [[nodiscard]] bool CanOpen() override;
    // This one programmer while it is plugged in and in I2C/SPI mode.
    [[nodiscard]] std::vector<TPresentProgrammer> Programmers() override;
    [[nodiscard]] bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) override;
    void Watch(TPresenceSink sink) override;

    // The virtual clock, for the driver's own time-outs.
    [[nodiscard]] TDriverClock& Clock() { return driverClock_; }
    [[nodiscard]] uint64_t NowUs();

    void Plug();
    void Unplug();
    // Shows the board as 1a86:5523 only, as with its jumper in the UART position.
    void SetUartMode(bool uart);
    // The next `count` opens and probes fail for want of permission, as before udev has run.
    void RefuseOpens(int count);
    // After `packets` more IN packets the chip sends nothing more until Resume().
    void StopAnsweringAfter(std::size_t packets);
    void Resume();
    // The IN packet `index` from now carries only its first `bytes` bytes.
    void ShortenPacket(std::size_t index, std::size_t bytes);

    // The chip as a USB host controller sees it, packet by packet. TakeOut takes the OUT packets of
    // `data` in order while the chip accepts them, given that `waitingIns` IN transfers wait for
    // answers, and returns the bytes taken (fewer than `length` when the chip stalls). SendIn gives the
    // next answer packet the chip sends, if any.
    [[nodiscard]] std::size_t TakeOut(const uint8_t* data, std::size_t length, std::size_t waitingIns);
    [[nodiscard]] std::optional<std::vector<uint8_t>> SendIn();
    // Charges one USB round trip plus the work done since the last charge to the virtual clock.
    void ChargeRoundTrip();

    [[nodiscard]] TSimFlash& Flash() { return *flash_; }
    [[nodiscard]] TFakeI2cBus& I2c() { return i2c_; }
    // The 93-series part; null without one.
    [[nodiscard]] TSimMicrowire* Microwire() { return microwire_.get(); }
    [[nodiscard]] uint8_t Outputs() const { return outputs_; }

    // What went over the wire since the last ClearLog.
    [[nodiscard]] const std::vector<TFakeSpiFrame>& SpiFrames() const { return frames_; }
    [[nodiscard]] std::size_t SegmentsOutsideChipSelect() const { return outsideChipSelect_; }
    [[nodiscard]] std::size_t LargestInBatch() const { return largestInBatch_; }
    // OUT packets the chip refused because its answers were not being read.
    [[nodiscard]] std::size_t Stalls() const { return stalls_; }
    [[nodiscard]] std::size_t LargestWrite() const { return largestWrite_; }
    [[nodiscard]] std::size_t Exchanges() const { return exchanges_; }
    [[nodiscard]] std::size_t MalformedSegments() const { return malformed_; }
    [[nodiscard]] std::optional<uint8_t> I2cMode() const { return i2cMode_; }
    [[nodiscard]] bool PinsDriven() const { return direction_ != 0; }
    [[nodiscard]] int Opens() const { return opens_; }
    void ClearLog();

private:
    struct TPacket {
        std::vector<uint8_t> bytes;
    };

    class TVirtualClock final : public TDriverClock {
    public:
        explicit TVirtualClock(TFakeCh341& device) : device_(device) {}
        [[nodiscard]] uint64_t NowUs() override;
        void SleepUs(uint64_t us) override;

    private:
        TFakeCh341& device_;
    };

    void Segment(const uint8_t* bytes, std::size_t length);
    void PinSegment(const uint8_t* bytes, std::size_t length);
    void SpiSegment(const uint8_t* bytes, std::size_t length);
    void I2cSegment(const uint8_t* bytes, std::size_t length);
    void SetOutputs(uint8_t outputs);
    [[nodiscard]] uint8_t SampledPins();
    void EndFrame();
    void Answer(std::vector<uint8_t> bytes);
    // Fills an IN transfer from the answer queue; false on an overflow or when no packet came.
    [[nodiscard]] bool Deliver(TBulkTransfer& transfer);
    [[nodiscard]] std::size_t TakeOutLocked(const uint8_t* data, std::size_t length, std::size_t waitingIns);
    [[nodiscard]] std::optional<std::vector<uint8_t>> SendInLocked();
    // Answers the chip has produced or owes for the frame in progress, not yet sent.
    [[nodiscard]] std::size_t OwedAnswers() const {
        return answers_.size() + (inFrame_ ? frameSegments_.size() : 0);
    }

    std::mutex mutex_;
    TFakeConfig config_;
    TSimClock clock_;
    TVirtualClock driverClock_{*this};
    std::unique_ptr<TSimFlash> flash_;
    std::unique_ptr<TSimSpiEeprom> spiEeprom_;
    TFakeI2cBus i2c_;
    std::unique_ptr<TSimMicrowire> microwire_;
    TPresenceSink sink_;

    bool plugged_ = true;
    bool uartMode_ = false;
    bool open_ = false;
    int refusedOpens_ = 0;
    int opens_ = 0;
    std::optional<std::size_t> answersLeft_;
    std::vector<std::pair<std::size_t, std::size_t>> shortened_; // packet number, bytes
    std::size_t packetsSent_ = 0;

    uint8_t outputs_ = 0xFF;
    uint8_t direction_ = 0;
    bool inFrame_ = false;
    TFakeSpiFrame frame_;
    std::vector<uint8_t> frameBytes_;
    std::vector<std::size_t> frameSegments_;
    std::deque<TPacket> answers_;
    uint64_t workUs_ = 0;
    std::optional<uint8_t> i2cMode_;

    std::vector<TFakeSpiFrame> frames_;
    std::size_t outsideChipSelect_ = 0;
    std::size_t largestInBatch_ = 0;
    std::size_t largestWrite_ = 0;
    std::size_t exchanges_ = 0;
    std::size_t malformed_ = 0;
    std::size_t stalls_ = 0;
};
