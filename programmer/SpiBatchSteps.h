#pragma once

#include "DriverAbi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// One step of a SpiBatch list as a driver runs it; offsets point into the caller's step bytes, where
// frame answers and poll results go.
struct TSpiBatchStep {
    enum class TKind { Frame, Poll };

    TKind Kind = TKind::Frame;
    std::size_t Offset = 0; // Frame: its first byte; Poll: its status byte
    uint32_t Length = 0;    // Frame: its bytes
    uint8_t Opcode = 0;     // Poll: the status read command
    uint32_t Limit = 0;     // Poll: most status reads
    uint32_t WaitUs = 0;    // Poll: the chip's expected busy time before the first read
};

// The steps of a list, or nothing when the list is malformed: an unknown step, a frame of 0 or more than
// DRIVER_MAX_SPI_TRANSFER bytes, a poll with limit 0, a step cut off by the end, or a list longer than
// DRIVER_MAX_SPI_BATCH. Header-only, so each driver library checks lists the same way without linking
// the program's code.
[[nodiscard]] inline std::optional<std::vector<TSpiBatchStep>> ParseSpiBatch(std::span<const uint8_t> List) {
    if (List.size() > DRIVER_MAX_SPI_BATCH)
        return std::nullopt;
    auto word = [&](std::size_t At) { return static_cast<uint32_t>(List[At] | List[At + 1] << 8); };
    std::vector<TSpiBatchStep> steps;
    for (std::size_t at = 0; at < List.size();) {
        TSpiBatchStep step;
        if (List[at] == DRIVER_BATCH_FRAME) {
            if (List.size() - at < DRIVER_BATCH_FRAME_HEADER)
                return std::nullopt;
            step.Length = word(at + 1);
            step.Offset = at + DRIVER_BATCH_FRAME_HEADER;
            if (step.Length == 0 || step.Length > DRIVER_MAX_SPI_TRANSFER ||
                List.size() - step.Offset < step.Length)
                return std::nullopt;
            at = step.Offset + step.Length;
        } else if (List[at] == DRIVER_BATCH_POLL) {
            if (List.size() - at < DRIVER_BATCH_POLL_LENGTH)
                return std::nullopt;
            step.Kind = TSpiBatchStep::TKind::Poll;
            step.Opcode = List[at + 1];
            step.Limit = word(at + 2);
            step.WaitUs = word(at + 4);
            step.Offset = at + 6;
            if (step.Limit == 0)
                return std::nullopt;
            at += DRIVER_BATCH_POLL_LENGTH;
        } else {
            return std::nullopt;
        }
        steps.push_back(step);
    }
    return steps;
}

// The course a driver takes through a parsed list. A round sends the steps from `first` to the end as one
// exchange, without waiting for the chip between them: a poll's first status read comes after the
// poll's wait, and the steps after it follow at once. Round(first) exchanges the frames in place and
// leaves each poll's one status read in its status byte; false when the exchange failed. Should a poll
// have found the chip still busy, the steps after it reached a busy chip that ignored them (or took
// them, had it just become ready: they are repeatable); the poll goes on with one status read per
// exchange, Poll(step) giving the status (nothing when the exchange failed), and once the chip is
// ready the steps after it go again, from their original bytes, in a new round.
//
// ExtraWaitUs, which the driver keeps while its device stays open, is added to every poll's wait: a chip
// slower than the caller expected would otherwise have every round sent again page by page. Each poll
// that finds the chip busy lengthens the waits by a quarter for each further status read it took: small
// steps where the chip was nearly ready, because every wait longer than the chip needs is paid on each
// page from then on, and larger ones where it was far from it.
inline bool RunSpiBatchRounds(std::span<uint8_t> List, const std::vector<TSpiBatchStep>& Steps,
                              const std::function<bool(std::size_t First)>& Round,
                              const std::function<std::optional<uint8_t>(const TSpiBatchStep&)>& Poll,
                              uint32_t& ExtraWaitUs) {
    const std::vector<uint8_t> original(List.begin(), List.end());
    for (std::size_t first = 0; first < Steps.size();) {
        for (std::size_t i = first; i < Steps.size(); ++i)
            if (Steps[i].Kind == TSpiBatchStep::TKind::Frame)
                std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(Steps[i].Offset), Steps[i].Length,
                            List.begin() + static_cast<std::ptrdiff_t>(Steps[i].Offset));
        if (!Round(first))
            return false;
        std::size_t busy = first;
        while (busy < Steps.size() &&
               (Steps[busy].Kind != TSpiBatchStep::TKind::Poll || (List[Steps[busy].Offset] & 0x01) == 0))
            ++busy;
        if (busy == Steps.size())
            return true;
        const TSpiBatchStep& poll = Steps[busy];
        // Polls later in the list never ran as far as the caller is concerned.
        for (std::size_t i = busy + 1; i < Steps.size(); ++i)
            if (Steps[i].Kind == TSpiBatchStep::TKind::Poll)
                List[Steps[i].Offset] = 0xFF;
        uint32_t reads = 1;
        for (; (List[poll.Offset] & 0x01) != 0 && reads < poll.Limit; ++reads) {
            const std::optional<uint8_t> status = Poll(poll);
            if (!status)
                return false;
            List[poll.Offset] = *status;
        }
        const uint32_t waited = std::max<uint32_t>(poll.WaitUs + ExtraWaitUs, 100);
        const uint64_t longer = uint64_t{waited} + uint64_t{waited / 4} * std::max<uint32_t>(reads - 1, 1);
        ExtraWaitUs = static_cast<uint32_t>(std::min<uint64_t>(longer, 0xFFFF)) -
                      std::min<uint32_t>(poll.WaitUs, 0xFFFF);
        if ((List[poll.Offset] & 0x01) != 0)
            return true;
        first = busy + 1;
    }
    return true;
}
