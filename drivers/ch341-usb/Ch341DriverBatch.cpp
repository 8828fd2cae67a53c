#include "Ch341Driver.h"

#include "Ch341Wire.h"
#include "SpiFrame.h"

#include <array>

using namespace ch341;

bool TCh341Driver::SpiBatch(uint32_t chipSelect, uint32_t length, uint8_t* steps) {
    // Every step needs its own chip select, or the frames would run together.
    if (!open_ || steps == nullptr || (chipSelect & ChipSelectEnable) == 0 ||
        (chipSelect & ChipSelectLineMask) >= ChipSelectLines)
        return false;
    const std::span<uint8_t> list(steps, length);
    const auto parsed = ParseSpiBatch(list);
    if (!parsed)
        return false;
    return RunSpiBatchRounds(
        list, *parsed, [&](std::size_t first) { return BatchRound(chipSelect, list, *parsed, first); },
        [&](const TSpiBatchStep& poll) -> std::optional<uint8_t> {
            std::array<uint8_t, 2> frame{poll.Opcode, 0xFF};
            if (!SpiTransfer(chipSelect, 2, frame.data()))
                return std::nullopt;
            return frame[1];
        });
}

bool TCh341Driver::BatchRound(uint32_t chipSelect, std::span<uint8_t> list,
                              const std::vector<TSpiBatchStep>& steps, std::size_t first) {
    std::vector<TSpiFrame> frames;
    frames.reserve(steps.size() - first);
    std::size_t segmentCount = 0;
    for (std::size_t i = first; i < steps.size(); ++i) {
        const TSpiBatchStep& step = steps[i];
        if (step.Kind == TSpiBatchStep::TKind::Frame) {
            frames.emplace_back(chipSelect, std::span<const uint8_t>(list.data() + step.Offset, step.Length),
                                msbFirst_);
        } else {
            const std::array<uint8_t, 2> read{step.Opcode, 0xFF};
            frames.emplace_back(chipSelect, read, msbFirst_, step.WaitUs);
        }
        segmentCount += frames.back().SegmentLengths().size();
    }
    if (frames.empty())
        return true;

    // The IN transfers wait before any data goes, as for a single transfer; one per data segment, so
    // nothing is read that the frames did not ask for.
    std::vector<uint8_t> slots(segmentCount * PacketSize);
    std::vector<TBulkTransfer> transfers;
    transfers.reserve(segmentCount + frames.size() + 1);
    for (std::size_t i = 0; i < segmentCount; ++i)
        transfers.push_back({TBulkTransfer::TDirection::In, slots.data() + i * PacketSize, PacketSize, 0});
    // A short data segment must end its write, so each frame goes as a write of its own; the next
    // frame's pin segment releases the chip select of the one before.
    auto out = [&](const std::vector<uint8_t>& bytes) {
        transfers.push_back(
            {TBulkTransfer::TDirection::Out, const_cast<uint8_t*>(bytes.data()), bytes.size(), 0});
    };
    for (const TSpiFrame& frame : frames)
        out(frame.DataWrite());
    out(frames.back().ReleaseWrite());
    if (!Exchange(transfers, timeouts_.transferMs))
        return false;

    std::size_t in = 0;
    std::vector<uint8_t> answers;
    for (std::size_t i = first, f = 0; i < steps.size(); ++i, ++f) {
        answers.clear();
        for (const std::size_t expected : frames[f].SegmentLengths()) {
            if (transfers[in].actual != expected) {
                stale_ = true;
                return false;
            }
            answers.insert(answers.end(), transfers[in].data, transfers[in].data + expected);
            ++in;
        }
        const TSpiBatchStep& step = steps[i];
        if (step.Kind == TSpiBatchStep::TKind::Frame) {
            frames[f].DecodeAnswers(answers, list.subspan(step.Offset, step.Length));
        } else {
            std::array<uint8_t, 2> read{};
            frames[f].DecodeAnswers(answers, read);
            list[step.Offset] = read[1];
        }
    }
    return true;
}
