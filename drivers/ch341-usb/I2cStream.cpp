#include "I2cStream.h"

#include "Ch341Wire.h"

#include <algorithm>

using namespace ch341;

namespace {

// The command byte leads each segment and the end marker closes it.
constexpr std::size_t SegmentRoom = PacketSize - 1;

} // namespace

TI2cStream::TI2cStream() = default;

TI2cStream::TSegment& TI2cStream::Room(std::size_t length, std::size_t answers) {
    if (segments_.empty() || segments_.back().bytes.size() + length > SegmentRoom ||
        segments_.back().answers + answers > PacketSize)
        segments_.push_back(TSegment{{CmdI2cStream}, 0});
    TSegment& segment = segments_.back();
    segment.answers += answers;
    answerBytes_ += answers;
    return segment;
}

void TI2cStream::Start() {
    Room(1, 0).bytes.push_back(I2cStart);
}

void TI2cStream::Stop() {
    Room(1, 0).bytes.push_back(I2cStop);
}

void TI2cStream::Write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // Fill what is left of the current segment; a fresh one has room after its command byte.
        std::size_t left = segments_.empty() ? 0 : SegmentRoom - segments_.back().bytes.size();
        if (left < 2)
            left = SegmentRoom - 1;
        const std::size_t run = std::min({bytes.size(), left - 1, I2cMaxWriteRun});
        TSegment& segment = Room(1 + run, 0);
        segment.bytes.push_back(static_cast<uint8_t>(I2cWrite | run));
        segment.bytes.insert(segment.bytes.end(), bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(run));
        bytes = bytes.subspan(run);
    }
}

std::size_t TI2cStream::WriteChecked(uint8_t byte) {
    TSegment& segment = Room(2, 1);
    segment.bytes.push_back(I2cWrite);
    segment.bytes.push_back(byte);
    return answerBytes_ - 1;
}

std::size_t TI2cStream::Read(std::size_t count) {
    const std::size_t first = answerBytes_;
    // All but the last byte are acknowledged; the last one is read with NACK, which ends the read.
    std::size_t acknowledged = count == 0 ? 0 : count - 1;
    while (acknowledged > 0) {
        std::size_t room = segments_.empty() ? 0 : PacketSize - segments_.back().answers;
        if (room == 0 || segments_.back().bytes.size() + 1 > SegmentRoom)
            room = PacketSize;
        const std::size_t run = std::min({acknowledged, room, I2cMaxReadRun});
        Room(1, run).bytes.push_back(static_cast<uint8_t>(I2cRead | run));
        acknowledged -= run;
    }
    if (count > 0)
        Room(1, 1).bytes.push_back(I2cRead);
    return first;
}

void TI2cStream::DelayMs(uint32_t ms) {
    while (ms > 0) {
        const uint32_t step = std::min<uint32_t>(ms, I2cMaxDelayMs);
        Room(1, 0).bytes.push_back(static_cast<uint8_t>(I2cDelayMs | step));
        ms -= step;
    }
}

std::vector<uint8_t> TI2cStream::Bytes() const {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        out.insert(out.end(), segments_[i].bytes.begin(), segments_[i].bytes.end());
        out.push_back(I2cEnd);
        // Every segment but the last fills its packet, so the next one starts a packet of its own.
        if (i + 1 < segments_.size())
            out.resize((i + 1) * PacketSize, 0);
    }
    return out;
}

std::vector<std::size_t> TI2cStream::AnswerPackets() const {
    std::vector<std::size_t> packets;
    for (const TSegment& segment : segments_)
        if (segment.answers > 0)
            packets.push_back(segment.answers);
    return packets;
}

std::vector<uint8_t> TI2cStream::ModeSegment(uint32_t mode) {
    return {CmdI2cStream, static_cast<uint8_t>(I2cSetMode | (mode & (ModeI2cSpeedMask | ModeDualSpi))),
            I2cEnd};
}
