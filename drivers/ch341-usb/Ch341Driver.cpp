#include "Ch341Driver.h"

#include "Ch341Wire.h"
#include "EepromGeometry.h"
#include "I2cStream.h"
#include "SpiFrame.h"

#include <algorithm>
#include <array>

using namespace ch341;

namespace {

constexpr uint32_t ReadChunk = 128;
constexpr uint8_t DeviceRead = 0x01;
// Stale answers come in packets; a device that keeps sending more than this is not draining.
constexpr int MaxDrainPackets = 256;
// A bound on ACK polls that holds even when the clock does not move.
constexpr int MaxPolls = 1000;

TBulkTransfer Out(const std::vector<uint8_t>& bytes) {
    // The transport never writes to OUT data.
    return {TBulkTransfer::TDirection::Out, const_cast<uint8_t*>(bytes.data()), bytes.size(), 0};
}

TBulkTransfer In(uint8_t* slot) {
    return {TBulkTransfer::TDirection::In, slot, PacketSize, 0};
}

bool Acknowledged(uint8_t status) {
    return (status & I2cNack) == 0;
}

} // namespace

TCh341Driver::TCh341Driver(TCh341Transport& transport, TDriverClock& clock)
    : transport_(transport), clock_(clock) {}

TOpenResult TCh341Driver::Open() {
    Close();
    TOpenResult result = transport_.Open();
    if (result.status != TOpenStatus::Opened)
        return result;
    open_ = true;
    // The chip comes up shifting least significant bit first; answers of an earlier session may wait.
    msbFirst_ = false;
    stale_ = true;
    batchExtraWaitUs_ = 0;
    i2cClock_ = 0;
    eepromExtraWaitMs_ = 0;
    if (!Send(TSpiFrame::EnablePins())) {
        Close();
        return {TOpenStatus::Failed, "the programmer did not take the pin set-up"};
    }
    return result;
}

void TCh341Driver::Close() {
    if (!open_)
        return;
    // Let go of the pins; a programmer that is gone cannot take it, which is fine. Unread answers
    // go first: the chip takes no command while one waits.
    if (stale_)
        Drain();
    std::vector<uint8_t> release = TSpiFrame::DisablePins();
    std::array<TBulkTransfer, 1> transfers{Out(release)};
    (void)transport_.Exchange(transfers, timeouts_.drainMs);
    transport_.Close();
    open_ = false;
}

bool TCh341Driver::Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) {
    if (stale_)
        Drain();
    if (transport_.Exchange(transfers, timeoutMs))
        return true;
    stale_ = true;
    return false;
}

void TCh341Driver::Drain() {
    stale_ = false;
    std::array<uint8_t, PacketSize> slot{};
    for (int i = 0; i < MaxDrainPackets; ++i) {
        std::array<TBulkTransfer, 1> transfers{In(slot.data())};
        if (!transport_.Exchange(transfers, timeouts_.drainMs) || transfers[0].actual == 0)
            return;
    }
}

bool TCh341Driver::Send(const std::vector<uint8_t>& bytes) {
    std::array<TBulkTransfer, 1> transfers{Out(bytes)};
    return Exchange(transfers, timeouts_.transferMs);
}

bool TCh341Driver::SetStreamMode(uint32_t mode) {
    if (!open_ || (mode & ModeDualSpi) != 0)
        return false;
    if (!Send(TI2cStream::ModeSegment(mode)))
        return false;
    msbFirst_ = (mode & ModeMsbFirst) != 0;
    i2cClock_ = mode & ModeI2cSpeedMask;
    return true;
}

bool TCh341Driver::SpiTransfer(uint32_t chipSelect, uint32_t length, uint8_t* buffer) {
    if (!open_ || length > MaxSpiTransfer || (buffer == nullptr && length > 0))
        return false;
    if ((chipSelect & ChipSelectEnable) != 0 && (chipSelect & ChipSelectLineMask) >= ChipSelectLines)
        return false;
    if (length == 0)
        return true;
    const TSpiFrame frame(chipSelect, {buffer, length}, msbFirst_);
    const std::vector<std::size_t>& segments = frame.SegmentLengths();

    // One IN transfer per data segment, each with a packet-sized slot so an over-long answer shows.
    // All of them wait before the data goes: the chip stops taking data while an answer is unread.
    std::vector<uint8_t> slots(segments.size() * PacketSize);
    std::vector<TBulkTransfer> transfers;
    transfers.reserve(segments.size() + 2);
    for (std::size_t i = 0; i < segments.size(); ++i)
        transfers.push_back(In(slots.data() + i * PacketSize));
    transfers.push_back(Out(frame.DataWrite()));
    if (!frame.ReleaseWrite().empty())
        transfers.push_back(Out(frame.ReleaseWrite()));
    if (!Exchange(transfers, timeouts_.transferMs))
        return false;

    std::vector<uint8_t> answers;
    answers.reserve(length);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (transfers[i].actual != segments[i]) {
            stale_ = true;
            return false;
        }
        answers.insert(answers.end(), transfers[i].data, transfers[i].data + transfers[i].actual);
    }
    frame.DecodeAnswers(answers, {buffer, length});
    return true;
}

bool TCh341Driver::I2cExchange(const TI2cStream& stream, std::vector<uint8_t>& answers) {
    const std::vector<uint8_t> bytes = stream.Bytes();
    const std::vector<std::size_t> packets = stream.AnswerPackets();
    std::vector<uint8_t> slots(packets.size() * PacketSize);
    std::vector<TBulkTransfer> transfers;
    transfers.reserve(packets.size() + 1);
    for (std::size_t i = 0; i < packets.size(); ++i)
        transfers.push_back(In(slots.data() + i * PacketSize));
    transfers.push_back(Out(bytes));
    if (!Exchange(transfers, timeouts_.transferMs))
        return false;
    answers.clear();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (transfers[i].actual != packets[i]) {
            stale_ = true;
            return false;
        }
        answers.insert(answers.end(), transfers[i].data, transfers[i].data + transfers[i].actual);
    }
    return true;
}

std::optional<TEepromGeometry> TCh341Driver::EepromCallGeometry(uint32_t model, TEepromAddressing addressing,
                                                                uint32_t address, uint32_t length,
                                                                const uint8_t* buffer) const {
    auto geometry = TEepromGeometry::OfModel(model, addressing);
    if (!open_ || !geometry || (buffer == nullptr && length > 0) || address > geometry->Size() ||
        length > geometry->Size() - address)
        return std::nullopt;
    return geometry;
}

bool TCh341Driver::ReadEeprom(uint32_t model, uint32_t address, uint32_t length, uint8_t* buffer,
                              TEepromAddressing addressing) {
    const auto geometry = EepromCallGeometry(model, addressing, address, length, buffer);
    if (!geometry)
        return false;
    std::vector<uint8_t> answers;
    for (uint32_t done = 0; done < length;) {
        const uint32_t at = address + done;
        // Aligned chunks never cross a block, so the block bits of the device byte hold for the whole
        // chunk.
        const uint32_t chunk = std::min(ReadChunk - at % ReadChunk, length - done);
        const uint8_t device = geometry->DeviceByte(at);
        uint8_t word[2];
        geometry->WordAddress(at, word);

        TI2cStream stream;
        stream.Start();
        const std::size_t writeAck = stream.WriteChecked(device);
        stream.Write({word, geometry->AddressBytes()});
        stream.Start();
        const std::size_t readAck = stream.WriteChecked(device | DeviceRead);
        const std::size_t data = stream.Read(chunk);
        stream.Stop();
        if (!I2cExchange(stream, answers) || !Acknowledged(answers[writeAck]) ||
            !Acknowledged(answers[readAck]))
            return false;
        std::copy_n(answers.begin() + static_cast<std::ptrdiff_t>(data), chunk, buffer + done);
        done += chunk;
    }
    return true;
}

bool TCh341Driver::WriteEeprom(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer,
                               TEepromAddressing addressing) {
    const auto geometry = EepromCallGeometry(model, addressing, address, length, buffer);
    if (!geometry)
        return false;
    std::vector<uint8_t> answers;
    std::vector<uint8_t> payload;
    for (uint32_t done = 0; done < length;) {
        const uint32_t at = address + done;
        // A write that ran past the end of a page would wrap around to the page's start.
        const uint32_t chunk = std::min(geometry->WriteChunk() - at % geometry->WriteChunk(), length - done);
        const uint8_t device = geometry->DeviceByte(at);
        uint8_t word[2];
        geometry->WordAddress(at, word);
        payload.assign(word, word + geometry->AddressBytes());
        payload.insert(payload.end(), buffer + done, buffer + done + chunk);

        TI2cStream stream;
        stream.Start();
        const std::size_t ack = stream.WriteChecked(device);
        stream.Write(payload);
        stream.Stop();
        if (!I2cExchange(stream, answers) || !Acknowledged(answers[ack]) || !WaitWriteCycle(device))
            return false;
        done += chunk;
    }
    return true;
}

bool TCh341Driver::WaitWriteCycle(uint8_t deviceByte) {
    // The chip ignores its device byte until the page is stored.
    TI2cStream poll;
    poll.Start();
    const std::size_t ack = poll.WriteChecked(deviceByte);
    poll.Stop();
    std::vector<uint8_t> answers;
    const uint64_t deadline = clock_.NowUs() + timeouts_.writeCycleUs;
    for (int i = 0; i < MaxPolls; ++i) {
        if (!I2cExchange(poll, answers))
            return false;
        if (Acknowledged(answers[ack]))
            return true;
        if (clock_.NowUs() >= deadline)
            return false;
    }
    return false;
}
