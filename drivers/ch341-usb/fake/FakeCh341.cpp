#include "FakeCh341.h"

#include "Ch341Wire.h"

#include <algorithm>

using namespace ch341;

namespace {

constexpr uint64_t NsPerUioCommand = 750;
constexpr uint64_t BitsPerI2cByte = 9;
constexpr uint8_t UioSample = 0x00; // a pin command that answers the pin levels

uint64_t I2cHz(uint8_t mode) {
    static constexpr uint64_t speeds[4] = {20000, 100000, 400000, 750000};
    return speeds[mode & ModeI2cSpeedMask];
}

} // namespace

uint64_t TFakeCh341::TVirtualClock::NowUs() {
    return device_.NowUs();
}

void TFakeCh341::TVirtualClock::SleepUs(uint64_t us) {
    std::lock_guard lock(device_.mutex_);
    device_.clock_.Advance(us);
}

TFakeCh341::TFakeCh341(const TFakeConfig& config)
    : config_(config), clock_([] { return std::chrono::steady_clock::time_point{}; }),
      flash_(config.spi.present ? std::make_unique<TSimFlash>(config.spi) : nullptr),
      spiEeprom_(config.spiEeprom.present ? std::make_unique<TSimSpiEeprom>(config.spiEeprom) : nullptr),
      i2c_(config.eeprom, config.eepromPresent, config.eepromAddressing),
      microwire_(config.microwire.present ? std::make_unique<TSimMicrowire>(config.microwire) : nullptr) {
    // The clock never follows the wall: only what the fake charges moves it.
    clock_.SetFollowWall(false);
}

uint64_t TFakeCh341::NowUs() {
    std::lock_guard lock(mutex_);
    return clock_.Now();
}

TOpenResult TFakeCh341::Open() {
    std::lock_guard lock(mutex_);
    open_ = false;
    if (uartMode_)
        return {TOpenStatus::UartMode, {}};
    if (!plugged_ || Selected() != 0)
        return {TOpenStatus::NotFound, {}};
    if (refusedOpens_ > 0) {
        --refusedOpens_;
        return {TOpenStatus::NoPermission, "refused by the fake"};
    }
    open_ = true;
    ++opens_;
    return {TOpenStatus::Opened, {}};
}

void TFakeCh341::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

std::vector<TPresentProgrammer> TFakeCh341::Programmers() {
    std::lock_guard lock(mutex_);
    if (!plugged_ || uartMode_)
        return {};
    return {{config_.path, config_.serial}};
}

bool TFakeCh341::CanOpen() {
    std::lock_guard lock(mutex_);
    if (!plugged_ || uartMode_ || Selected() != 0)
        return false;
    if (refusedOpens_ > 0) {
        --refusedOpens_;
        return false;
    }
    return true;
}

void TFakeCh341::Watch(TPresenceSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void TFakeCh341::Plug() {
    TPresenceSink sink;
    {
        std::lock_guard lock(mutex_);
        plugged_ = true;
        sink = sink_;
    }
    if (sink)
        sink(true);
}

void TFakeCh341::Unplug() {
    TPresenceSink sink;
    {
        std::lock_guard lock(mutex_);
        plugged_ = false;
        open_ = false;
        answers_.clear();
        inFrame_ = false;
        outputs_ = 0xFF;
        direction_ = 0;
        if (flash_)
            flash_->PowerCycle();
        sink = sink_;
    }
    if (sink)
        sink(false);
}

void TFakeCh341::SetUartMode(bool uart) {
    std::lock_guard lock(mutex_);
    uartMode_ = uart;
}

void TFakeCh341::RefuseOpens(int count) {
    std::lock_guard lock(mutex_);
    refusedOpens_ = count;
}

void TFakeCh341::StopAnsweringAfter(std::size_t packets) {
    std::lock_guard lock(mutex_);
    answersLeft_ = packets;
}

void TFakeCh341::Resume() {
    std::lock_guard lock(mutex_);
    answersLeft_.reset();
}

void TFakeCh341::ShortenPacket(std::size_t index, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    shortened_.emplace_back(packetsSent_ + index, bytes);
}

void TFakeCh341::ClearLog() {
    std::lock_guard lock(mutex_);
    frames_.clear();
    outsideChipSelect_ = 0;
    largestInBatch_ = 0;
    largestWrite_ = 0;
    exchanges_ = 0;
    malformed_ = 0;
    i2c_.ClearLog();
}

bool TFakeCh341::Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) {
    std::lock_guard lock(mutex_);
    ++exchanges_;
    for (TBulkTransfer& transfer : transfers)
        transfer.actual = 0;
    if (!plugged_ || !open_)
        return false;

    const auto ins =
        static_cast<std::size_t>(std::count_if(transfers.begin(), transfers.end(), [](const auto& t) {
            return t.direction == TBulkTransfer::TDirection::In;
        }));
    largestInBatch_ = std::max(largestInBatch_, ins);

    // Every IN transfer waits for one answer packet while the OUT data goes; an OUT transfer the chip
    // stops taking holds back the ones queued behind it.
    bool ok = true;
    bool timedOut = false;
    for (TBulkTransfer& transfer : transfers) {
        if (transfer.direction == TBulkTransfer::TDirection::In)
            continue;
        largestWrite_ = std::max(largestWrite_, transfer.length);
        transfer.actual = TakeOutLocked(transfer.data, transfer.length, ins);
        if (transfer.actual < transfer.length) {
            ok = false;
            timedOut = true;
            break;
        }
    }
    for (TBulkTransfer& transfer : transfers)
        if (transfer.direction == TBulkTransfer::TDirection::In && !Deliver(transfer)) {
            ok = false;
            timedOut = timedOut || answers_.empty() || (answersLeft_ && *answersLeft_ == 0);
        }
    clock_.Advance(config_.programmer.usbRoundtripUs + workUs_);
    workUs_ = 0;
    if (timedOut)
        clock_.Advance(uint64_t{timeoutMs} * 1000);
    return ok;
}

std::size_t TFakeCh341::TakeOut(const uint8_t* data, std::size_t length, std::size_t waitingIns) {
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return 0;
    largestWrite_ = std::max(largestWrite_, length);
    return TakeOutLocked(data, length, waitingIns);
}

std::size_t TFakeCh341::TakeOutLocked(const uint8_t* data, std::size_t length, std::size_t waitingIns) {
    std::size_t taken = 0;
    while (taken < length) {
        // The chip keeps one answer of its own; with that one unsent it takes nothing more.
        if (OwedAnswers() > waitingIns) {
            ++stalls_;
            break;
        }
        const std::size_t packet = std::min(PacketSize, length - taken);
        Segment(data + taken, packet);
        // Each segment costs its USB packets, as the emulated programmer charges them.
        workUs_ += config_.programmer.usbPacketUs;
        taken += packet;
    }
    return taken;
}

std::optional<std::vector<uint8_t>> TFakeCh341::SendIn() {
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return std::nullopt;
    return SendInLocked();
}

std::optional<std::vector<uint8_t>> TFakeCh341::SendInLocked() {
    if (answers_.empty() || (answersLeft_ && *answersLeft_ == 0))
        return std::nullopt;
    std::vector<uint8_t> packet = std::move(answers_.front().bytes);
    answers_.pop_front();
    for (const auto& [number, bytes] : shortened_)
        if (number == packetsSent_ && bytes < packet.size())
            packet.resize(bytes);
    ++packetsSent_;
    if (answersLeft_)
        --*answersLeft_;
    return packet;
}

void TFakeCh341::ChargeRoundTrip() {
    std::lock_guard lock(mutex_);
    clock_.Advance(config_.programmer.usbRoundtripUs + workUs_);
    workUs_ = 0;
}

bool TFakeCh341::Deliver(TBulkTransfer& transfer) {
    for (;;) {
        std::optional<std::vector<uint8_t>> packet = SendInLocked();
        if (!packet)
            return false; // nothing more comes: the transfer times out
        if (packet->size() > transfer.length - transfer.actual)
            return false; // overflow
        std::copy(packet->begin(), packet->end(), transfer.data + transfer.actual);
        transfer.actual += packet->size();
        if (packet->size() < PacketSize || transfer.actual == transfer.length)
            return true;
    }
}

void TFakeCh341::Answer(std::vector<uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += PacketSize) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        answers_.push_back(
            {{begin, begin + static_cast<std::ptrdiff_t>(std::min(PacketSize, bytes.size() - at))}});
    }
}

void TFakeCh341::Segment(const uint8_t* bytes, std::size_t length) {
    switch (bytes[0]) {
    case CmdUioStream:
        PinSegment(bytes, length);
        break;
    case CmdSpiStream:
        SpiSegment(bytes, length);
        break;
    case CmdI2cStream:
        I2cSegment(bytes, length);
        break;
    default:
        ++malformed_;
        break;
    }
}

void TFakeCh341::PinSegment(const uint8_t* bytes, std::size_t length) {
    // The pin levels of each sample, answered as one packet when the segment ends.
    std::vector<uint8_t> samples;
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t command = bytes[i];
        workUs_ += NsPerUioCommand / 1000;
        if (command == UioEnd) {
            if (!samples.empty())
                Answer(std::move(samples));
            return;
        }
        if (command == UioSample) {
            samples.push_back(SampledPins());
            continue;
        }
        switch (command & 0xC0) {
        case UioSetOutputs:
            SetOutputs(command & 0x3F);
            break;
        case UioSetDirection:
            direction_ = command & 0x3F;
            SetOutputs(outputs_);
            break;
        case UioDelay:
            workUs_ += command & 0x3F;
            break;
        default:
            ++malformed_;
            return;
        }
    }
    ++malformed_; // no end marker
}

uint8_t TFakeCh341::SampledPins() {
    // D6 and D7 are inputs; D7 carries the 93-series part's DO, which reads high when nothing drives it.
    const bool dataOut = microwire_ == nullptr || microwire_->DataOut(clock_.Now() + workUs_);
    return static_cast<uint8_t>((outputs_ & 0x3F) | 0x40 | (dataOut ? 0x80 : 0));
}

void TFakeCh341::SetOutputs(uint8_t outputs) {
    outputs_ = outputs;
    if (microwire_) {
        // The part's chip select is active high: the pins clock it instead of framing SPI transfers.
        const uint8_t driven = outputs_ & direction_;
        (void)microwire_->Pins((driven & 0x01) != 0, (driven & 0x08) != 0, (driven & 0x20) != 0,
                               clock_.Now() + workUs_);
        return;
    }
    const auto low = static_cast<uint8_t>(~outputs_ & direction_ & ChipSelectMask);
    if (!inFrame_ && low != 0) {
        inFrame_ = true;
        frame_ = {low, 0, 0};
        frameBytes_.clear();
        frameSegments_.clear();
    } else if (inFrame_ && low == 0) {
        EndFrame();
    }
}

void TFakeCh341::SpiSegment(const uint8_t* bytes, std::size_t length) {
    const std::size_t count = length - 1;
    if (count == 0) {
        ++malformed_;
        return;
    }
    // The time the clock runs for these bytes, in whole microseconds rounded up per segment.
    workUs_ += (count * 8 * 1000000 + config_.programmer.spiHz - 1) / config_.programmer.spiHz;
    if (!inFrame_) {
        ++outsideChipSelect_;
        Answer(std::vector<uint8_t>(count, 0xFF));
        return;
    }
    // Shifted out least significant bit first, so the chip sees each byte mirrored.
    for (std::size_t i = 1; i < length; ++i)
        frameBytes_.push_back(ReverseBits(bytes[i]));
    frameSegments_.push_back(count);
    ++frame_.segments;
    frame_.bytes += count;
}

void TFakeCh341::EndFrame() {
    inFrame_ = false;
    frames_.push_back(frame_);
    if (spiEeprom_ && (frame_.lines & 1) != 0)
        spiEeprom_->Transfer(frameBytes_.data(), frameBytes_.size(), clock_.Now() + workUs_, 0);
    else if (flash_ && (frame_.lines & 1) != 0)
        flash_->Transfer(frameBytes_.data(), frameBytes_.size(), clock_.Now() + workUs_);
    else
        std::fill(frameBytes_.begin(), frameBytes_.end(), 0xFF);
    std::size_t at = 0;
    for (const std::size_t count : frameSegments_) {
        std::vector<uint8_t> packet(count);
        for (std::size_t i = 0; i < count; ++i)
            packet[i] = ReverseBits(frameBytes_[at + i]);
        answers_.push_back({std::move(packet)});
        at += count;
    }
    frameSegments_.clear();
    frameBytes_.clear();
}

void TFakeCh341::I2cSegment(const uint8_t* bytes, std::size_t length) {
    std::vector<uint8_t> answers;
    const uint64_t hz = I2cHz(i2cMode_.value_or(0));
    auto clockBytes = [&](uint64_t count) { workUs_ += (count * BitsPerI2cByte * 1000000 + hz - 1) / hz; };
    auto now = [&] { return clock_.Now() + workUs_; };
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t command = bytes[i];
        const uint8_t count = command & 0x3F;
        if (command == I2cEnd)
            break;
        if (command == I2cStart) {
            i2c_.Start();
        } else if (command == I2cStop) {
            i2c_.Stop(now());
        } else if ((command & 0xF8) == I2cSetMode) {
            i2cMode_ = command & 0x07;
        } else if ((command & 0xF0) == I2cDelayUs) {
            workUs_ += command & 0x0F;
        } else if ((command & 0xF0) == I2cDelayMs) {
            workUs_ += uint64_t{command & 0x0FU} * 1000;
        } else if ((command & 0xC0) == I2cWrite) {
            // A write run must lie inside its segment, and so must the byte of a checked write.
            const std::size_t run = count == 0 ? 1 : count;
            if (i + run >= length) {
                ++malformed_;
                break;
            }
            for (std::size_t k = 1; k <= run; ++k) {
                const bool acknowledged = i2c_.Write(bytes[i + k], now());
                if (count == 0)
                    answers.push_back(acknowledged ? 0x00 : I2cNack);
            }
            clockBytes(run);
            i += run;
        } else if ((command & 0xC0) == I2cRead) {
            const std::size_t run = count == 0 ? 1 : count;
            for (std::size_t k = 0; k < run; ++k)
                answers.push_back(i2c_.Read());
            clockBytes(run);
        } else {
            ++malformed_;
            break;
        }
    }
    if (answers.size() > PacketSize)
        ++malformed_;
    if (!answers.empty())
        Answer(std::move(answers));
}
