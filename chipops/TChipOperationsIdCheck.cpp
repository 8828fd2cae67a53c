// The chip operations' look at the chip in the socket before they change it.
#include "AddressModeScope.h"
#include "ChipInSocket.h"
#include "FormatText.h"
#include "SpiCommands.h"
#include "TChipOperations.h"
#include "TDriverCallCheck.h"

namespace {

constexpr uint32_t DeviceIndex = 0;

} // namespace

bool TChipOperations::ProbeSocket(TChipIdAnswers& Answers) {
    TDriverCallCheck check(Link.DriverApi());
    TAddressModeScope::LeavePendingMode(check, Chip, PendingModeExit);
    const bool transferred = ProbeChipIds(
        [&](std::span<uint8_t> Frame) {
            if (Frame.size() > DRIVER_MAX_SPI_TRANSFER)
                return false;
            check.Api().SpiTransfer(DeviceIndex, SpiChipSelect, static_cast<uint32_t>(Frame.size()),
                                    Frame.data());
            return check.Failures() == 0;
        },
        Answers);
    if (!transferred || check.Failures() > 0) {
        // Bytes that never came from a chip identify nothing.
        Refuse(Texts.sTransferFailed);
        return false;
    }
    return true;
}

// A chip taken for another one is erased and programmed with the other one's commands and size: the
// user's image ends up cut, wrapped or not written at all. So the chip is asked for its IDs first.
bool TChipOperations::ConfirmChipInSocket() {
    if (Chip.Family != ctSpiFlash25 || !Catalog.ChecksChipInSocket())
        return true;
    TChipIdAnswers answers;
    if (!ProbeSocket(answers))
        return false;
    const TChipInSocket socket = CompareChipInSocket(answers, Chip.ChipInfo);
    if (socket.Fits)
        return true;
    // Nothing in the socket is never written to, whatever the host says.
    if (socket.Empty) {
        Refuse(Texts.sNoChipAnswer);
        return false;
    }
    const std::string text =
        FormatText(Texts.sChipMismatch,
                   {socket.Read, Chip.ChipInfo.Manufacture + " " + Chip.ChipInfo.ChipName, socket.Expected});
    if (Catalog.ProceedWithOtherChip(text))
        return true;
    Refuse(text);
    return false;
}
