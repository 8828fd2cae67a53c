#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The wire form of one SPI transfer: a pin segment that pulls the chip select low followed by the data
// segments, in one write, and the release of the chip select in a second write (a short data segment
// must end its write, or the chip would read the next segment into it). Each data segment is answered
// with one IN packet holding the bytes clocked in meanwhile.
class TSpiFrame {
public:
    // `chipSelect` is the transfer's chip-select word: bit 7 set selects the line in bits 1-0
    // (0 = CS0); bit 7 clear moves the data without touching the chip selects. `msbFirst` reverses
    // the bit order of every byte, because the hardware shifts least significant bit first.
    // `waitUs` keeps the chip selects high that long before this frame (pin delays, as many as fit the
    // pin segment: up to MaxFrameWaitUs), so a frame can wait out a busy chip without a round trip.
    // Throws std::invalid_argument for a chip-select line the programmer does not have or more data
    // than one write can carry.
    TSpiFrame(uint32_t chipSelect, std::span<const uint8_t> data, bool msbFirst, uint32_t waitUs = 0);

    static const uint32_t MaxFrameWaitUs;

    [[nodiscard]] const std::vector<uint8_t>& DataWrite() const { return dataWrite_; }
    // Empty when the transfer does not use a chip select.
    [[nodiscard]] const std::vector<uint8_t>& ReleaseWrite() const { return releaseWrite_; }
    [[nodiscard]] const std::vector<std::size_t>& SegmentLengths() const { return segmentLengths_; }

    // The byte received for data byte i, from the answers of all segments laid end to end.
    void DecodeAnswers(std::span<const uint8_t> answers, std::span<uint8_t> out) const;

    // Pin segments sent when the device is opened and closed.
    [[nodiscard]] static std::vector<uint8_t> EnablePins();
    [[nodiscard]] static std::vector<uint8_t> DisablePins();

private:
    bool msbFirst_;
    std::vector<uint8_t> dataWrite_;
    std::vector<uint8_t> releaseWrite_;
    std::vector<std::size_t> segmentLengths_;
};
