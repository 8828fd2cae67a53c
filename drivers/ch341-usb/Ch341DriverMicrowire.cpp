// Microwire on the CH341A's pins: instructions as pin-command segments, answers as sampled DO levels.
#include "Ch341Driver.h"
#include "Ch341Wire.h"
#include "MicrowireStream.h"
#include "TMicrowireFormat.h"

#include <algorithm>

using namespace ch341;

namespace {

constexpr std::size_t SegmentsPerWrite = MaxWrite / PacketSize;
// A bound on DO samples that holds even when the clock does not move.
constexpr uint32_t MaxReadyPolls = 2000;

uint32_t Word(const std::vector<bool>& samples, std::size_t first, uint32_t bits) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bits; ++i)
        value = value << 1 | (samples[first + i] ? 1 : 0);
    return value;
}

} // namespace

bool TCh341Driver::PinExchange(const TMicrowireStream& stream, std::vector<bool>& samples) {
    const auto& segments = stream.Segments();
    samples.clear();
    std::vector<uint8_t> out;
    std::vector<uint8_t> slots;
    std::vector<TBulkTransfer> transfers;
    for (std::size_t first = 0; first < segments.size(); first += SegmentsPerWrite) {
        const std::size_t end = std::min(segments.size(), first + SegmentsPerWrite);
        out.clear();
        transfers.clear();
        std::vector<std::size_t> expected;
        for (std::size_t i = first; i < end; ++i) {
            out.insert(out.end(), segments[i].bytes.begin(), segments[i].bytes.end());
            if (segments[i].samples > 0)
                expected.push_back(segments[i].samples);
        }
        // One IN transfer per sampling segment, all waiting before the commands go.
        slots.assign(expected.size() * PacketSize, 0);
        for (std::size_t i = 0; i < expected.size(); ++i)
            transfers.push_back(
                {TBulkTransfer::TDirection::In, slots.data() + i * PacketSize, PacketSize, 0});
        transfers.push_back({TBulkTransfer::TDirection::Out, out.data(), out.size(), 0});
        if (!Exchange(transfers, timeouts_.transferMs))
            return false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (transfers[i].actual != expected[i]) {
                stale_ = true;
                return false;
            }
            const auto levels = TMicrowireStream::DecodeSamples({transfers[i].data, transfers[i].actual});
            samples.insert(samples.end(), levels.begin(), levels.end());
        }
    }
    return true;
}

bool TCh341Driver::MicrowireTransfer(uint32_t format, uint32_t opcode, uint32_t address, uint8_t* word) {
    const auto shape = TMicrowireFormat::Decode(format);
    if (!open_ || !shape || !shape->Fits(opcode, address))
        return false;
    const bool wordIn = TMicrowireFormat::ReceivesWord(opcode);
    const bool wordOut = shape->SendsWord(opcode, address);
    if ((wordIn || wordOut) && word == nullptr)
        return false;
    const uint32_t value = wordOut ? shape->LoadWord(word) : 0;
    TMicrowireStream stream;
    stream.Instruction(opcode, address, shape->AddressBits, shape->WordBits(), wordOut ? &value : nullptr,
                       wordIn);
    std::vector<bool> samples;
    if (!PinExchange(stream, samples))
        return false;
    if (wordIn)
        shape->StoreWord(Word(samples, 0, shape->WordBits()), word);
    return true;
}

bool TCh341Driver::MicrowireRead(uint32_t format, uint32_t address, uint32_t length, uint8_t* buffer) {
    const auto shape = TMicrowireFormat::Decode(format);
    if (!open_ || !shape || (buffer == nullptr && length > 0) || !shape->CoversWords(address, length))
        return false;
    const uint32_t firstWord = address / shape->WordBytes();
    const uint32_t words = length / shape->WordBytes();
    TMicrowireStream stream;
    for (uint32_t i = 0; i < words; ++i)
        stream.Instruction(DRIVER_MICROWIRE_READ, firstWord + i, shape->AddressBits, shape->WordBits(),
                           nullptr, true);
    std::vector<bool> samples;
    if (!PinExchange(stream, samples))
        return false;
    for (uint32_t i = 0; i < words; ++i)
        shape->StoreWord(Word(samples, std::size_t{i} * shape->WordBits(), shape->WordBits()),
                         buffer + i * shape->WordBytes());
    return true;
}

bool TCh341Driver::MicrowireWaitReady(uint32_t timeoutMs) {
    if (!open_)
        return false;
    // The part shows its state on DO while chip select is high after the write cycle has started.
    TMicrowireStream raise;
    raise.Pins(false, false, false);
    raise.Pins(true, false, false);
    raise.Sample();
    TMicrowireStream poll;
    poll.Sample();
    TMicrowireStream lower;
    lower.Pins(false, false, false);

    std::vector<bool> samples;
    const uint64_t deadline = clock_.NowUs() + uint64_t{timeoutMs} * 1000;
    bool ready = false;
    bool transferred = PinExchange(raise, samples);
    for (uint32_t polls = 0; transferred && polls < MaxReadyPolls; ++polls) {
        ready = samples.at(0);
        if (ready || clock_.NowUs() >= deadline)
            break;
        transferred = PinExchange(poll, samples);
    }
    std::vector<bool> none;
    return PinExchange(lower, none) && transferred && ready;
}
