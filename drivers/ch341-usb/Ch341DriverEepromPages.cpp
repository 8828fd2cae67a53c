#include "Ch341Driver.h"

#include "Ch341Wire.h"
#include "EepromGeometry.h"
#include "EepromPageRound.h"

#include <algorithm>

using namespace ch341;

namespace {

// The I2C clock of each setting of the stream mode's clock bits.
constexpr uint64_t I2cHz[4] = {20000, 100000, 400000, 750000};

bool Acknowledged(uint8_t status) {
    return (status & I2cNack) == 0;
}

} // namespace

bool TCh341Driver::WriteEepromPages(uint32_t model, uint32_t address, uint32_t length, const uint8_t* buffer,
                                    TEepromAddressing addressing) {
    const auto geometry = EepromCallGeometry(model, addressing, address, length, buffer);
    if (!geometry)
        return false;
    const std::vector<TEepromPagePiece> pieces = EepromPagePieces(*geometry, address, length);
    const uint64_t hz = I2cHz[i2cClock_ & ModeI2cSpeedMask];
    const uint64_t byteUs = (9 * 1000000 + hz - 1) / hz;
    // Half the exchange's time-out for the I2C work, so a slow clock still ends in time.
    const uint64_t budgetUs = uint64_t{timeouts_.transferMs} * 1000 / 2;
    const uint32_t longestWaitMs = static_cast<uint32_t>(timeouts_.writeCycleUs / 1000);
    std::vector<uint8_t> answers;
    for (std::size_t first = 0; first < pieces.size();) {
        const uint32_t waitMs = EepromMaxWriteCycleMs(model) + eepromExtraWaitMs_;
        const TEepromPageRound round =
            BuildEepromPageRound(*geometry, pieces, buffer, first, waitMs, byteUs, budgetUs);
        if (!I2cExchange(round.stream, answers))
            return false;
        // Every exchange starts with the part ready, so a refused first page means no part answers.
        if (!Acknowledged(answers[round.acks[0]]))
            return false;
        std::size_t taken = 1;
        while (taken < round.pages && Acknowledged(answers[round.acks[taken]]))
            ++taken;
        if (taken < round.pages) {
            // Slower than its data sheet: the refused page goes again once the part is ready, and the
            // waits double for the rest of the session (old parts take 10 ms where new ones take 5).
            eepromExtraWaitMs_ = std::min(eepromExtraWaitMs_ + waitMs, longestWaitMs);
            if (!WaitWriteCycle(geometry->DeviceByte(pieces[first + taken].address)))
                return false;
            first += taken;
            continue;
        }
        const uint8_t device = geometry->DeviceByte(pieces[first + round.pages - 1].address);
        if (!Acknowledged(answers[round.readyAck]) && !WaitWriteCycle(device))
            return false;
        first += round.pages;
    }
    return true;
}
