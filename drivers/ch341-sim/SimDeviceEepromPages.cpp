#include "SimDevice.h"

#include "EepromPageRound.h"
#include "SimUsbCost.h"

#include <algorithm>

namespace {

constexpr uint64_t I2cHz[4] = {20000, 100000, 400000, 750000};
constexpr uint64_t PacketBytes = 32;
// The USB driver's bounds: half its exchange time-out for the I2C work, and the longest wait it grows to.
constexpr uint64_t RoundBudgetUs = 500000;
constexpr uint32_t LongestWaitMs = 25;

uint64_t CeilDiv(uint64_t value, uint64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

bool TSimDevice::WriteEepromPages(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer) {
    return EepromCall(length, buffer, [&](uint32_t part, TI2cCost& cost) {
        return EepromPageRounds(model, address, WholePieces(model, address, length, part), buffer, cost);
    });
}

bool TSimDevice::EepromPageRounds(uint32_t model, uint32_t address, uint32_t length, const uint8_t* data,
                                  TI2cCost& cost) {
    const auto geometry = TEepromGeometry::OfModel(model);
    if (!geometry || !eeprom_->Addresses(model, address, length))
        return false;
    const TProgrammerConfig& programmer = config_.programmer;
    const uint64_t hz = I2cHz[streamMode_ & 3];
    const uint64_t byteUs = CeilDiv(9 * 1000000, hz);
    const uint64_t pollUs = UsbExchangeUs(programmer, 1) + byteUs;
    const uint64_t cycleUs = eeprom_->WriteCycleUs();
    const std::vector<TEepromPagePiece> pieces = EepromPagePieces(*geometry, address, length);
    for (std::size_t first = 0; first < pieces.size();) {
        const uint32_t waitMs = EepromMaxWriteCycleMs(model) + eepromExtraWaitMs_;
        const uint64_t waitUs = uint64_t{waitMs} * 1000;
        const TEepromPageRound round =
            BuildEepromPageRound(*geometry, pieces, data, first, waitMs, byteUs, RoundBudgetUs);
        cost.roundTrips += 1;
        cost.packets += CeilDiv(round.stream.Bytes().size(), PacketBytes);
        // The exchange on the bus, from its start: each page's device byte is refused while the write
        // cycle of an earlier one runs.
        uint64_t t = 0;
        uint64_t busyUntil = 0;
        std::size_t refused = round.pages;
        for (std::size_t k = 0; k < round.pages; ++k) {
            const TEepromPagePiece& piece = pieces[first + k];
            if (k > 0)
                t += waitUs;
            const bool taken = t >= busyUntil;
            if (!taken)
                refused = std::min(refused, k);
            const uint64_t bytes = EepromPieceBusBytes(*geometry, piece);
            cost.busBytes += bytes;
            t += bytes * byteUs;
            if (taken && eeprom_->StorePage(piece.address, piece.length, data + piece.offset))
                busyUntil = t + cycleUs;
        }
        t += waitUs;
        const bool ready = t >= busyUntil;
        cost.busBytes += 1;
        t += byteUs;
        cost.extraUs += waitUs * round.pages;
        // The driver polls from the end of the exchange until the part answers.
        const uint64_t endUs = t + programmer.usbRoundtripUs;
        if (refused < round.pages || !ready)
            cost.extraUs += (busyUntil > endUs ? CeilDiv(busyUntil - endUs, pollUs) + 1 : 1) * pollUs;
        if (refused < round.pages) {
            eepromExtraWaitMs_ = std::min(eepromExtraWaitMs_ + waitMs, LongestWaitMs);
            first += refused;
        } else {
            first += round.pages;
        }
    }
    return true;
}
