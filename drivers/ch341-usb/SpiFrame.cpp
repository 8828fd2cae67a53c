#include "SpiFrame.h"

#include "Ch341Wire.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace ch341;

namespace {

// Each pin command takes about 0.75 us: repeating the idle levels keeps the chip selects high long
// enough between two commands to the flash.
constexpr int ReleaseRepeats = 4;
constexpr uint32_t MaxDelayCommand = 0x3F;
// The pin segment: command byte, releases, delays, the assert and the end marker.
constexpr uint32_t MaxDelayCommands = PacketSize - 1 - ReleaseRepeats - 2;

uint8_t Encode(uint8_t value, bool msbFirst) {
    return msbFirst ? ReverseBits(value) : value;
}

} // namespace

const uint32_t TSpiFrame::MaxFrameWaitUs = MaxDelayCommands * MaxDelayCommand;

TSpiFrame::TSpiFrame(uint32_t chipSelect, std::span<const uint8_t> data, bool msbFirst, uint32_t waitUs)
    : msbFirst_(msbFirst) {
    if (data.size() > MaxSpiTransfer)
        throw std::invalid_argument("SPI transfer of " + std::to_string(data.size()) + " bytes, at most " +
                                    std::to_string(MaxSpiTransfer) + " fit one write");
    const bool selects = (chipSelect & ChipSelectEnable) != 0;
    const uint32_t line = chipSelect & ChipSelectLineMask;
    if (selects && line >= ChipSelectLines)
        throw std::invalid_argument("chip-select line " + std::to_string(line) +
                                    " does not exist on the programmer");

    dataWrite_.reserve(MaxWrite);
    if (selects) {
        const auto asserted = static_cast<uint8_t>(PinsIdle & ~(1u << line));
        // Raising the chip selects first starts a fresh command even when an earlier transfer failed
        // before its release went out.
        dataWrite_.push_back(CmdUioStream);
        dataWrite_.insert(dataWrite_.end(), ReleaseRepeats, UioSetOutputs | PinsIdle);
        for (uint32_t left = std::min(waitUs, MaxFrameWaitUs); left > 0;) {
            const uint32_t delay = std::min(left, MaxDelayCommand);
            dataWrite_.push_back(static_cast<uint8_t>(UioDelay | delay));
            left -= delay;
        }
        dataWrite_.push_back(static_cast<uint8_t>(UioSetOutputs | asserted));
        dataWrite_.push_back(UioEnd);
        dataWrite_.resize(PacketSize, 0);
        releaseWrite_.push_back(CmdUioStream);
        releaseWrite_.insert(releaseWrite_.end(), ReleaseRepeats, UioSetOutputs | PinsIdle);
        releaseWrite_.push_back(UioEnd);
    }
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t length = std::min(SegmentData, data.size() - done);
        dataWrite_.push_back(CmdSpiStream);
        for (std::size_t i = 0; i < length; ++i)
            dataWrite_.push_back(Encode(data[done + i], msbFirst));
        segmentLengths_.push_back(length);
        done += length;
    }
}

void TSpiFrame::DecodeAnswers(std::span<const uint8_t> answers, std::span<uint8_t> out) const {
    const std::size_t count = std::min(answers.size(), out.size());
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Encode(answers[i], msbFirst_);
}

std::vector<uint8_t> TSpiFrame::EnablePins() {
    return {CmdUioStream, UioSetOutputs | PinsIdle, UioSetDirection | PinsDriven, UioEnd};
}

std::vector<uint8_t> TSpiFrame::DisablePins() {
    return {CmdUioStream, UioSetOutputs | PinsIdle, UioSetDirection, UioEnd};
}
