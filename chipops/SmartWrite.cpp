// Smart write: the chip is compared with the buffer sector by sector and only the sectors that differ
// are erased (where a bit must go from 0 to 1) and programmed, then read back.
#include "AddressModeScope.h"
#include "EraseLayout.h"
#include "FormatText.h"
#include "OperationTiming.h"
#include "SpiCommandTable.h"
#include "TChipOperations.h"
#include "TDriverCallCheck.h"
#include "TransferChunk.h"
#include "WriteProtection.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t DeviceIndex = 0;

uint8_t Low(uint16_t Field) {
    return static_cast<uint8_t>(Field & 0xFF);
}

} // namespace

void TChipOperations::SmartWrite() {
    Guarded(&TChipOperations::RunSmartWrite);
}

// The identification is read again each time, so that another model put into the socket without a
// replug does not pass for the chip that was read.
TChipReadKey TChipOperations::ReadKey() {
    TChipReadKey key{Chip.ChipInfo.ID,
                     Chip.ChipInfo.Manufacture,
                     Chip.ChipInfo.ChipName,
                     Chip.ChipInfo.Size,
                     Chip.Family,
                     Link.OpenCount(),
                     {}};
    if (Chip.Family == ctSpiFlash25 && Check != nullptr && Low(Chip.ChipInfo.RDID) != 0) {
        std::array<uint8_t, 8> answer{};
        SpiCommandTable.Opcode(spiReadId)(Check->Api(), DeviceIndex, answer, Low(Chip.ChipInfo.RDID));
        key.Identification.assign(answer.begin(), answer.begin() + 3);
    }
    return key;
}

bool TChipOperations::ReadKeyFor(TChipReadKey& Key) {
    Key = ReadKey();
    return Check != nullptr && Check->Failures() == 0;
}

bool TChipOperations::ReadRegion(TOperationRange Region, std::vector<uint8_t>& Content) {
    Content.assign(Region.Length(), 0);
    return RunChunks(
        TransferChunkSize(true, Chip),
        [this, &Content, Region](int32_t position, int32_t length) {
            ReadChunk(position, length);
            if (Check->Failures() > 0)
                return false; // what arrived is not the chip's data
            std::memcpy(Content.data() + (static_cast<uint32_t>(position) - Region.Begin),
                        TransferBuffer.data(), static_cast<size_t>(length));
            return true;
        },
        Region);
}

bool TChipOperations::RunSmartSteps(const TSmartWritePlan& Plan, TOperationRange Region,
                                    const std::vector<uint8_t>& Target, std::string& ChipAnswer) {
    const auto page = static_cast<uint32_t>(TransferChunkSize(false, Chip));
    const auto steps = static_cast<uint32_t>(Plan.Steps.size());
    for (uint32_t i = 0; i < steps; ++i) {
        const TSmartWriteStep& step = Plan.Steps[i];
        StopPosition = step.Address;
        Window.SetProgress(static_cast<int>(MulThenDiv(i, 100, steps)));
        if (step.EraseOpcode != 0 && !SendEraseUnit({step.Address, step.Size, step.EraseOpcode})) {
            ChipAnswer = Texts.sEraseTimeout;
            return false;
        }
        for (const uint32_t address : step.Pages) {
            const uint32_t length = std::min(page, step.Address + step.Size - address);
            const bool ready = ProgramChunk(static_cast<int32_t>(address), static_cast<int32_t>(length),
                                            Target.data() + (address - Region.Begin));
            if (ChunkFailed())
                return false;
            if (!ready) {
                ChipAnswer = Texts.sWriteOperTimeout;
                return false;
            }
            YieldEvery1K(address + length);
        }
        const uint32_t next = step.Address + step.Size;
        if (ChunkFailed() || (i + 1 < steps && StopReached(next)))
            return false;
    }
    return true;
}

bool TChipOperations::VerifySmartSteps(const TSmartWritePlan& Plan, TOperationRange Region,
                                       const std::vector<uint8_t>& Target) {
    for (const TSmartWriteStep& step : Plan.Steps) {
        const bool same =
            RunChunks(TransferChunkSize(true, Chip),
                      [this, &Target, Region](int32_t position, int32_t length) {
                          ReadChunk(position, length);
                          const uint8_t* wanted =
                              Target.data() + (static_cast<uint32_t>(position) - Region.Begin);
                          return std::memcmp(TransferBuffer.data(), wanted, static_cast<size_t>(length)) == 0;
                      },
                      {step.Address, step.Address + step.Size});
        if (!same)
            return false;
    }
    return true;
}

void TChipOperations::RunSmartWrite() {
    Caption = Texts.BtnWrite;
    SmartSummary = {};
    const bool flash = Chip.Family == ctSpiFlash25;
    const TEraseLayout layout = flash ? EraseLayoutOf(Chip.ChipInfo) : TEraseLayout{};
    if (flash && !layout.CanEraseSectors()) {
        Refuse(Texts.sNoSectorErase);
        return;
    }
    if (!StartFrame(wsProgram))
        return;
    // Sectors the range cuts keep their bytes outside it: those come from the chip, as read.
    const uint32_t sector = flash ? layout.SectorSize : static_cast<uint32_t>(TransferChunkSize(false, Chip));
    const TOperationRange region =
        RoundOut(Span(), sector, static_cast<uint32_t>(std::max(Chip.BufferSize, 0)));
    TDriverCallCheck check(Link.DriverApi(), Link.Library().SpiBatch());
    Check = &check;
    TAddressModeScope mode(check, Chip, PendingModeExit);

    // From here on the chip changes: no later smart write may start from what was read before.
    std::vector<uint8_t> chip = ReadCache.Take(ReadKey());
    if (!chip.empty() && check.Failures() == 0) {
        if (region.Length() != chip.size())
            chip = std::vector<uint8_t>(chip.begin() + region.Begin, chip.begin() + region.End);
        SmartSummary.ReusedRead = true;
    }
    bool read = !ChunkFailed();
    if (read && !SmartSummary.ReusedRead) {
        Window.ShowOperationStatus(Texts.WorkStatus[wsRead]);
        read = ReadRegion(region, chip);
    }

    bool written = false;
    bool same = false;
    std::string chipAnswer;
    if (read) {
        std::vector<uint8_t> target = chip;
        const TOperationRange span = Span();
        if (span.Length() > 0)
            Buffer.ReadRange(target.data() + (span.Begin - region.Begin), static_cast<int32_t>(span.Begin),
                             static_cast<int32_t>(span.Length()));
        const TSmartWritePlan plan =
            PlanSmartWrite(chip.data(), target.data(), region, layout, sector,
                           static_cast<uint32_t>(TransferChunkSize(false, Chip)), flash);
        SmartSummary.Sectors = plan.Sectors;
        SmartSummary.Changed = plan.Changed;
        SmartSummary.Erased = plan.Erased;
        SmartSummary.Pages = plan.Pages;
        written = true;
        if (!plan.Steps.empty()) {
            Window.ShowOperationStatus(Texts.WorkStatus[wsProgram]);
            ScratchBuffer.fill(0x00);
            TWriteProtection protection(check.Api(), Chip.ChipInfo, Texts);
            written = UnprotectForWriting(protection) && !ChunkFailed() &&
                      RunSmartSteps(plan, region, target, chipAnswer);
            if (written)
                ReprotectAfterWriting(protection);
        }
        if (written && !plan.Steps.empty()) {
            Window.ShowOperationStatus(Texts.WorkStatus[wsVerify]);
            same = VerifySmartSteps(plan, region, target);
        } else {
            same = written;
        }
    }
    const bool left = LeaveAddressMode(mode);
    Check = nullptr;
    const bool succeeded = read && written && same && left;
    if (succeeded) {
        Window.SetProgress(100);
        if (Range.WholeChip())
            Buffer.ClearModified();
    }
    const std::string summary =
        FormatText(Texts.sSmartWriteSummary, {int64_t{SmartSummary.Changed}, int64_t{SmartSummary.Sectors},
                                              int64_t{SmartSummary.Erased}, int64_t{SmartSummary.Pages}});
    if (Tag == ssIdle)
        Finish(WithProtectionNote(UseTimeText(summary), "; "), succeeded);
    else if (succeeded)
        Window.ShowOperationStatus(WithProtectionNote(summary, "; "));
    if (succeeded) {
        if (Tag == ssIdle)
            Window.ShowInfo(WithProtectionNote(summary + "\n" + Texts.sChipVerfyOK, "\n"));
        return;
    }
    if (Stopped || !LinkFailure.empty() || !read)
        Fail(FailureText(Texts.sTransferFailed));
    else if (!ProtectionFailure.empty())
        Fail(ProtectionFailure);
    else if (!written)
        Fail(chipAnswer.empty() ? Texts.sWriteOperTimeout : chipAnswer);
    else
        Fail(Texts.sChipContentDifferent);
}
