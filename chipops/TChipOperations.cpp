#include "TChipOperations.h"

#include "AddressModeScope.h"
#include "BatchedPageProgram.h"
#include "EepromPageWrites.h"
#include "EraseLayout.h"
#include "FormatText.h"
#include "MicrowireChip.h"
#include "OperationTiming.h"
#include "SfdpChip.h"
#include "SpiCommandTable.h"
#include "SpiEepromAccess.h"
#include "TDriverCallCheck.h"
#include "TransferChunk.h"
#include "WriteProtection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t DeviceIndex = 0;
// Messages are let through at least this often, whatever the chunk size.
constexpr uint32_t YieldIntervalMs = 50;

uint8_t Low(uint16_t Field) {
    return static_cast<uint8_t>(Field & 0xFF);
}

bool SameBytes(const TTransferBuffer& A, const TTransferBuffer& B, int32_t Length) {
    return std::memcmp(A.data(), B.data(), static_cast<size_t>(Length)) == 0;
}

// A read of a chip above 16 MiB: its 4-byte commands where it has them, else the usual ones in 4-byte
// mode. Fast read falls back to the plain read when the chip has no 4-byte fast read.
int32_t ReadChunk4(const TDriverApi& Api, const TChipInfo& Chip, uint32_t Address, uint32_t Count, bool Fast,
                   TTransferBuffer& Destination) {
    const bool commands = Chip.UsesFourByteCommands();
    const uint16_t fast = commands ? Chip.FASTREAD4 : Chip.FASTREAD;
    if (Fast && fast != 0)
        return SpiFastRead4(Api, DeviceIndex, Address, Count, Destination, Low(fast));
    return SpiRead4(Api, DeviceIndex, Address, Count, Destination, Low(commands ? Chip.READ4 : Chip.READ));
}

// AAI word programming writes aligned pairs: a chunk a range starts or ends in the middle of one goes
// byte by byte instead, or the chip would program the byte before it.
bool WholeAaiGroups(const TChipInfo& Chip, uint32_t Address, uint32_t Count) {
    const uint32_t group = std::max<uint32_t>(Low(Chip.AAI), 1);
    return Address % group == 0 && Count % group == 0;
}

std::string Hex8(uint32_t Value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Value));
    return text;
}

} // namespace

TChipOperations::TChipOperations(TProgrammerLink& Link, TOperationWindow& Window, TChipBufferAccess& Buffer,
                                 TChipCatalog& Catalog, const TSelectedChip& Chip,
                                 const TOperationOptions& Options, const TOperationTexts& Texts)
    : Link(Link), Window(Window), Buffer(Buffer), Catalog(Catalog), Chip(Chip), Options(Options),
      Texts(Texts) {}

uint32_t TChipOperations::ExpectedChipEraseMs(int32_t ChipSize) {
    // Typical chip-erase times of common 25-series parts: about 2.5 s per MiB.
    const uint64_t bySize = static_cast<uint64_t>(std::max(ChipSize, 0)) * 2500 / 1048576;
    return static_cast<uint32_t>(std::max<uint64_t>(1000, bySize));
}

uint32_t TChipOperations::EraseTimeLimitMs(int32_t ChipSize) {
    // Data sheets give chip-erase maxima of up to about 25 s per MiB for the slowest parts.
    const uint64_t bySize = static_cast<uint64_t>(std::max(ChipSize, 0)) * 25000 / 1048576;
    return static_cast<uint32_t>(std::max<uint64_t>(60000, bySize));
}

uint32_t TChipOperations::OperationTick() const {
    // An emulated programmer runs ahead of the host: its own clock is the one the chip's times and the
    // speeds shown are measured on.
    if (const DriverCurrentTimeUsFn clock = Link.Library().CurrentTimeUs())
        return static_cast<uint32_t>(clock() / 1000);
    return Window.TickCount();
}

// Frame steps before the chunk loop; false when the operation must not run.
bool TChipOperations::StartFrame(TWorkStatus Busy) {
    if (Tag == ssIdle) {
        Failed = false;
        ProtectionNote.clear();
    }
    LinkFailure.clear();
    StopPosition = 0;
    Window.SetProgress(0);
    if (!Link.Connected()) {
        // Inside the sequence the check was made before the first step; a programmer removed since
        // then fails the step.
        Refuse(Texts.sNoCH341);
        return false;
    }
    if (Chip.Family == fmSpiEeprom25 && !SpiEeprom::Usable(Chip.ChipInfo)) {
        Refuse(Texts.sBadChipRow);
        return false;
    }
    if (Chip.Family == ctSpiFlash25 && !Chip.ChipInfo.ReachesWholeChip()) {
        Refuse(Texts.sNoFourByteMode);
        return false;
    }
    if (MicrowireSelected(Chip) && !MicrowireUsable())
        return false;
    if (!RangeFitsChip()) {
        Refuse(Texts.sRangeOutsideChip);
        return false;
    }
    if (Tag == ssIdle && (Busy == wsProgram || Busy == wsErase) && !ConfirmChipInSocket())
        return false;
    Window.ShowOperationStatus(Texts.WorkStatus[Busy]);
    Window.SetOperationsEnabled(false);
    if (Tag == ssIdle)
        StartTick = OperationTick();
    LastYieldTick = Window.TickCount();
    return true;
}

void TChipOperations::YieldEvery1K(uint32_t Position) {
    const uint32_t now = Window.TickCount();
    if (IsYieldPoint(Position) || now - LastYieldTick >= YieldIntervalMs) {
        Window.ProcessMessages();
        LastYieldTick = now;
    }
}

bool TChipOperations::ChunkFailed() {
    if (!LinkFailure.empty())
        return true;
    if (Check != nullptr && Check->Failures() > 0) {
        // Whatever the link did to the chip meanwhile is unknown.
        ReadCache.Forget();
        // A removal usually makes the transfers fail before its notification is handled: let it in
        // so the message names the cause.
        Window.ProcessMessages();
        NoteLinkFailure();
        return true;
    }
    if (!Link.Connected()) {
        LinkFailure = Texts.sNoCH341;
        return true;
    }
    return false;
}

// A driver call failed: the cause is the removed programmer when it is gone, else the transfer. The first
// cause noted stays.
void TChipOperations::NoteLinkFailure() {
    if (!LinkFailure.empty())
        return;
    (void)Link.NoteRemovalSeenInDeviceList();
    LinkFailure = Link.Connected() ? Texts.sTransferFailed : Texts.sNoCH341;
}

// A stop is honoured between two chunks or two status polls, when no command frame is open.
bool TChipOperations::StopReached(uint32_t Position) {
    if (!StopRequested.load())
        return false;
    Stopped = true;
    StopPosition = Position;
    LeaveChipWriteDisabled();
    return true;
}

// Every step already ends with WRDI; one more makes the state certain whatever the chip made of the
// last frame. A chip switched to 4-byte addresses is switched back when the step ends.
void TChipOperations::LeaveChipWriteDisabled() {
    if (MicrowireSelected(Chip)) {
        MicrowireWriteEnable(false);
        return;
    }
    if (Check == nullptr || !LinkFailure.empty())
        return;
    if (Chip.Family == fmSpiEeprom25)
        SpiEeprom::SendWriteDisable(Check->Api(), DeviceIndex);
    if (Chip.Family != ctSpiFlash25)
        return;
    SpiCommandTable.Opcode(spiWriteDisable)(Check->Api(), DeviceIndex, ScratchBuffer,
                                            Low(Chip.ChipInfo.WRDI));
}

TOperationRange TChipOperations::Span() const {
    const auto size = static_cast<uint32_t>(std::max(Chip.BufferSize, 0));
    if (Range.WholeChip())
        return {0, size};
    return {std::min(Range.Begin, size), std::min(Range.End, size)};
}

bool TChipOperations::RangeFitsChip() {
    return Range.WholeChip() || Range.End <= static_cast<uint32_t>(std::max(Chip.BufferSize, 0));
}

void TChipOperations::ShowLive(uint32_t Position, int Percent) {
    // The figures move with the bar: a line per percent is live enough and costs nothing per chunk.
    if (Percent == LivePercent)
        return;
    LivePercent = Percent;
    Meter.Update(OperationTick(), Position);
    Window.ShowLiveProgress({Meter.BytesPerSecond(), Meter.RemainingMs(), AutoStep, AutoSteps});
}

bool TChipOperations::RunChunks(int32_t ChunkSize, const TChunkStep& Step, TOperationRange Part) {
    const TOperationRange span = Part.WholeChip() ? Span() : Part;
    const uint32_t begin = span.Begin;
    const uint32_t end = span.End;
    const auto chunk = static_cast<uint32_t>(ChunkSize);
    uint32_t position = begin;
    Meter.Start(OperationTick(), end - begin);
    LivePercent = -1;
    while (position < end) {
        StopPosition = position;
        const int percent = static_cast<int>(MulThenDiv(position - begin, 100, end - begin));
        ShowLive(position - begin, percent);
        Window.SetProgress(percent);
        const uint32_t next = std::min(position / chunk * chunk + chunk, end);
        const int32_t length = TransferLength(
            static_cast<int32_t>(position), static_cast<int32_t>(next - position), static_cast<int32_t>(end));
        const bool passed = Step(static_cast<int32_t>(position), length);
        if (ChunkFailed() || !passed)
            return false;
        position = next;
        StopPosition = position;
        YieldEvery1K(position);
        if (ChunkFailed())
            return false;
        if (position < end && StopReached(position))
            return false;
    }
    return true;
}

int32_t TChipOperations::ReadChunk(int32_t Position, int32_t Length) {
    const TDriverApi& api = Check->Api();
    if (Chip.Family == fmSpiEeprom25)
        return SpiEeprom::ReadData(api, DeviceIndex, Chip.ChipInfo, static_cast<uint32_t>(Position),
                                   std::span(TransferBuffer.data(), static_cast<size_t>(Length)))
                   ? Length
                   : 0;
    if (MicrowireSelected(Chip))
        return MicrowireReadChunk(Position, Length);
    if (Chip.Family == ctSpiFlash25) {
        const auto address = static_cast<uint32_t>(Position);
        const auto count = static_cast<uint32_t>(Length);
        if (Chip.ChipInfo.UsesFourByteAddresses())
            return ReadChunk4(api, Chip.ChipInfo, address, count, Options.UseFastRead, TransferBuffer);
        if (Options.UseFastRead)
            return SpiCommandTable.Read(spiFastRead)(api, DeviceIndex, address, count, TransferBuffer,
                                                     Low(Chip.ChipInfo.FASTREAD));
        return SpiCommandTable.Read(spiRead)(api, DeviceIndex, address, count, TransferBuffer,
                                             Low(Chip.ChipInfo.READ));
    }
    return api.ReadEeprom(DeviceIndex, Chip.ChipInfo.EepromModel(), static_cast<uint32_t>(Position),
                          static_cast<uint32_t>(Length), TransferBuffer.data());
}

bool TChipOperations::ReadAndCompare(int32_t ChunkSize, bool WithBuffer) {
    return RunChunks(ChunkSize, [this, WithBuffer](int32_t position, int32_t length) {
        ReadChunk(position, length);
        if (WithBuffer)
            Buffer.ReadRange(ScratchBuffer.data(), position, length);
        return SameBytes(TransferBuffer, ScratchBuffer, length);
    });
}

// Stops the operation before its first frame when the chip did not enter 4-byte mode.
bool TChipOperations::ModeEntered(TAddressModeScope& Mode) {
    if (Mode.Entered())
        return true;
    Mode.Leave();
    Check = nullptr;
    if (Tag == ssIdle)
        Finish({}, false);
    Fail(FormatText(Texts.sFourByteModeNotEntered, {Mode.ModeBit()}));
    return false;
}

// Leaves 4-byte mode before anything is reported; false, with the cause in LinkFailure, when the chip
// may still be in it.
bool TChipOperations::LeaveAddressMode(TAddressModeScope& Mode) {
    if (Mode.Leave())
        return true;
    NoteLinkFailure();
    return false;
}

void TChipOperations::Refuse(const std::string& Text) {
    Failed = true;
    Window.ShowError(Text);
    if (Tag == ssRunning)
        Tag = ssAborted;
}

// A failure after the operation started: the bar and the status pane say so before the error box.
void TChipOperations::Fail(const std::string& Text) {
    Window.ShowProgressFailed();
    Window.ShowOperationStatus(FormatText(Texts.sFailedStatus, {Caption}));
    Refuse(Text);
}

std::string TChipOperations::StoppedText() const {
    return FormatText(Texts.sStoppedAt, {Hex8(StopPosition)});
}

std::string TChipOperations::FailureText(const std::string& ChipAnswer) const {
    if (Stopped)
        return StoppedText();
    return LinkFailure.empty() ? ChipAnswer : LinkFailure;
}

void TChipOperations::Guarded(void (TChipOperations::*Body)()) {
    const bool outermost = Tag == ssIdle;
    if (outermost)
        Stopped = false;
    try {
        (this->*Body)();
    } catch (const std::exception& error) {
        Check = nullptr;
        ReadCache.Forget();
        Fail(error.what());
        if (outermost) {
            Tag = ssIdle;
            Window.SetOperationsEnabled(true);
        }
    }
    if (outermost)
        StopRequested.store(false);
}

void TChipOperations::BlankCheck() {
    Guarded(&TChipOperations::RunBlankCheck);
}
void TChipOperations::Read() {
    Guarded(&TChipOperations::RunRead);
}
void TChipOperations::Verify() {
    Guarded(&TChipOperations::RunVerify);
}
void TChipOperations::Program() {
    Guarded(&TChipOperations::RunProgram);
}
void TChipOperations::Erase() {
    Guarded(&TChipOperations::RunErase);
}
void TChipOperations::Auto() {
    Guarded(&TChipOperations::RunAuto);
}

// A failed run gets its failure line instead of a timing line that would look like a completed run.
void TChipOperations::Finish(const std::string& StatusText, bool Succeeded) {
    if (Succeeded)
        Window.ShowOperationStatus(StatusText);
    Window.SetOperationsEnabled(true);
}

std::string TChipOperations::UseTimeText(const std::string& Caption) const {
    const uint32_t elapsed = OperationTick() - StartTick;
    return FormatText(Texts.sUseTime, {Caption, ElapsedText(elapsed)});
}

std::string TChipOperations::SpeedText(const std::string& Caption) const {
    const uint32_t elapsed = OperationTick() - StartTick;
    const uint32_t size = Span().Length();
    return FormatText(Texts.sRW_UseTime,
                      {Caption, int64_t{SpeedOf(size, elapsed)}, int64_t{size}, ElapsedText(elapsed)});
}

void TChipOperations::RunBlankCheck() {
    Caption = Texts.BtnChkEmpty;
    if (!StartFrame(wsBlankCheck))
        return;
    TDriverCallCheck check(Link.DriverApi());
    Check = &check;
    TAddressModeScope mode(check, Chip, PendingModeExit);
    if (!ModeEntered(mode))
        return;
    const int32_t chunk = TransferChunkSize(true, Chip);
    ScratchBuffer.fill(0xFF);
    bool blank = ReadAndCompare(chunk, false);
    blank = LeaveAddressMode(mode) && blank;
    Check = nullptr;
    if (blank)
        Window.SetProgress(100);
    if (Tag == ssIdle)
        Finish(UseTimeText(Texts.BtnChkEmpty), blank);
    if (!blank)
        Fail(FailureText(Texts.sNoChipEmpty));
    else if (Tag == ssIdle)
        Window.ShowInfo(Texts.sChipBlank);
}

void TChipOperations::RunRead() {
    Caption = Texts.BtnRead;
    if (!StartFrame(wsRead))
        return;
    StartTick = OperationTick();
    // The chip's data reaches the ChipBuffer only when all of it has arrived.
    std::vector<uint8_t> incoming(static_cast<size_t>(std::max(Chip.BufferSize, 0)));
    TDriverCallCheck check(Link.DriverApi());
    Check = &check;
    TAddressModeScope mode(check, Chip, PendingModeExit);
    if (!ModeEntered(mode))
        return;
    const int32_t chunk = TransferChunkSize(true, Chip);
    bool complete = RunChunks(chunk, [this, &check, &incoming](int32_t position, int32_t length) {
        ReadChunk(position, length);
        if (check.Failures() > 0)
            return false; // what arrived is not the chip's data
        std::memcpy(incoming.data() + position, TransferBuffer.data(), static_cast<size_t>(length));
        return true;
    });
    // A complete read of the whole chip is kept for a later smart write. The identification it is kept
    // under is read while the chip may still be in 4-byte mode, so that the read still ends leaving it.
    TChipReadKey key;
    const bool keep = complete && Range.WholeChip() && !incoming.empty() && ReadKeyFor(key);
    ReadCache.Forget();
    complete = LeaveAddressMode(mode) && complete;
    Check = nullptr;
    if (complete) {
        const TOperationRange span = Span();
        if (span.Length() > 0)
            Buffer.WriteRange(incoming.data() + span.Begin, static_cast<int32_t>(span.Begin),
                              static_cast<int32_t>(span.Length()));
        // Bytes outside a range keep what they were, so the buffer as a whole is not the chip's.
        if (Range.WholeChip())
            Buffer.ClearModified();
        Buffer.Refresh();
        Window.SetProgress(100);
        if (keep)
            ReadCache.Keep(std::move(key), std::move(incoming));
    }
    Finish(SpeedText(Texts.BtnRead), complete);
    if (complete)
        return;
    std::string text = FailureText(Texts.sTransferFailed);
    if (!Stopped)
        text += "\n" + FormatText(Texts.sReadStoppedAt, {Hex8(StopPosition)});
    Fail(text + "\n" + Texts.sBufferUnchanged);
}

void TChipOperations::RunVerify() {
    Caption = Texts.BtnVerify;
    if (!StartFrame(wsVerify))
        return;
    TDriverCallCheck check(Link.DriverApi());
    Check = &check;
    TAddressModeScope mode(check, Chip, PendingModeExit);
    if (!ModeEntered(mode))
        return;
    bool same = ReadAndCompare(TransferChunkSize(true, Chip), true);
    same = LeaveAddressMode(mode) && same;
    Check = nullptr;
    if (same)
        Window.SetProgress(100);
    if (Tag == ssIdle)
        Finish(UseTimeText(Texts.BtnVerify), same);
    if (!same)
        Fail(FailureText(ContentDifferentText()));
    else if (Tag == ssIdle)
        Window.ShowInfo(Texts.sChipVerfyOK);
}

void TChipOperations::WriteStatusRegister() {
    const TDriverApi& api = Check->Api();
    SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
    if (Chip.ChipInfo.HasStatusValue())
        SpiCommandTable.WriteStatus(spiWriteStatus)(api, DeviceIndex, Low(Chip.ChipInfo.WP), ScratchBuffer,
                                                    Low(Chip.ChipInfo.WRSR));
    else
        SpiCommandTable.Opcode(spiWriteStatusAlone)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WRSR));
    SpiCommandTable.Opcode(spiWriteDisable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WRDI));
    (void)SpiCommandTable.WaitReady(spiWaitReady)(api, DeviceIndex, Low(Chip.ChipInfo.RDSR));
}

// The row's status write with the protection read before and after it (SPI flash only); false, with
// the reason kept for the outcome, when the chip stays protected and nothing may be programmed or erased.
bool TChipOperations::UnprotectForWriting(TWriteProtection& Protection) {
    ProtectionNote.clear();
    ProtectionFailure.clear();
    if (Chip.Family != ctSpiFlash25)
        return true;
    const bool free = Protection.Prepare([this] { WriteStatusRegister(); }, Options.Unprotect);
    // Answers over a broken link are no status at all: the link failure is the story then.
    if (ChunkFailed())
        return false;
    if (!free)
        ProtectionFailure = Protection.Failure();
    ProtectionNote = Protection.RemovedNote();
    return free;
}

// Puts back the protection the status write removed, when the user asked for it.
void TChipOperations::ReprotectAfterWriting(TWriteProtection& Protection) {
    if (Chip.Family != ctSpiFlash25 || !Options.Reprotect || !Protection.WasProtected() || ChunkFailed())
        return;
    Protection.Restore();
    ProtectionNote = Protection.RemovedNote();
}

std::string TChipOperations::WithProtectionNote(const std::string& Text, const char* Separator) const {
    if (ProtectionNote.empty())
        return Text;
    std::string note = ProtectionNote;
    if (std::string(Separator) != "\n")
        std::replace(note.begin(), note.end(), '\n', ' ');
    return Text.empty() ? note : Text + Separator + note;
}

// Programs one chunk; false when the chip stayed busy afterwards.
bool TChipOperations::ProgramChunk(int32_t Position, int32_t Length, const uint8_t* Data) {
    const TDriverApi& api = Check->Api();
    if (Data != nullptr)
        std::memcpy(TransferBuffer.data(), Data, static_cast<size_t>(Length));
    else
        Buffer.ReadRange(TransferBuffer.data(), Position, Length);
    if (Chip.Family == fmSpiEeprom25)
        return WriteSpiEeprom(Position, Length);
    if (MicrowireSelected(Chip))
        return MicrowireProgramChunk(Position, Length);
    if (Chip.Family != ctSpiFlash25) {
        WriteEepromChunk(api, Check->WriteEepromPages(), DeviceIndex, Chip.ChipInfo.EepromModel(),
                         static_cast<uint32_t>(Position), static_cast<uint32_t>(Length),
                         TransferBuffer.data());
        return true;
    }
    const auto address = static_cast<uint32_t>(Position);
    const auto count = static_cast<uint32_t>(Length);
    if (ProgramsInBatches(Chip, Check->SpiBatch(), Options.UseAAI)) {
        const int32_t result =
            ProgramPagesBatched(Chip, Check->SpiBatch(), address, {TransferBuffer.data(), count});
        if (result == 0 && Check->Failures() == 0)
            LinkFailure = Texts.sTransferFailed;
        return result == 1;
    }
    if (Chip.ChipInfo.UsesFourByteAddresses()) {
        SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
        const uint16_t opcode = Chip.ChipInfo.UsesFourByteCommands() ? Chip.ChipInfo.PP4 : Chip.ChipInfo.PP;
        if (SpiPageProgram4(api, DeviceIndex, address, count, TransferBuffer, Low(opcode)) ==
            SpiProgramRejected) {
            LinkFailure = Texts.sTransferFailed;
            return false;
        }
    } else if (Chip.ChipInfo.AAI == 0 || (Options.UseAAI && WholeAaiGroups(Chip.ChipInfo, address, count))) {
        SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
        const int32_t result = SpiCommandTable.Program(spiProgram)(
            api, DeviceIndex, address, count, TransferBuffer, Low(Chip.ChipInfo.PP), Low(Chip.ChipInfo.AAI));
        if (result == SpiProgramRejected) {
            // The chip's row names an AAI command without a group size: nothing could be sent.
            LinkFailure = Texts.sTransferFailed;
            return false;
        }
        if (result == SpiProgramTimedOut)
            return false;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
            const uint32_t at = address + i;
            uint8_t frame[5] = {0x02, static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 8),
                                static_cast<uint8_t>(at), TransferBuffer[i]};
            api.SpiTransfer(DeviceIndex, SpiChipSelect, sizeof frame, frame);
        }
    }
    SpiCommandTable.Opcode(spiWriteDisable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WRDI));
    return SpiCommandTable.WaitReady(spiWaitReady)(api, DeviceIndex, Low(Chip.ChipInfo.RDSR));
}

// Writes TransferBuffer's first Length bytes at Position; false when a page stayed busy or the link broke.
bool TChipOperations::WriteSpiEeprom(int32_t Position, int32_t Length) {
    const auto outcome = SpiEeprom::WriteData(
        Check->Api(), DeviceIndex, Chip.ChipInfo, static_cast<uint32_t>(Position),
        std::span(TransferBuffer.data(), static_cast<size_t>(Length)), Check->SpiBatch());
    // A failed driver call is judged by ChunkFailed, which lets a removal's notification in first.
    if (outcome == SpiEeprom::TWriteOutcome::Failed && LinkFailure.empty() && Check->Failures() == 0)
        LinkFailure = Texts.sTransferFailed;
    return outcome == SpiEeprom::TWriteOutcome::Written;
}

// Block protection would make the part ignore the writes silently: it is cleared first, and the outcome
// says what it guarded, as for a flash. True for every other family.
bool TChipOperations::UnprotectSpiEeprom() {
    if (Chip.Family != fmSpiEeprom25)
        return true;
    TWriteProtection protection(Check->Api(), Chip.ChipInfo, Texts);
    if (protection.Prepare([] {}, true) && !ChunkFailed()) {
        ProtectionNote = protection.RemovedNote();
        return true;
    }
    if (!ChunkFailed())
        LinkFailure = Texts.sStatusLocked;
    return false;
}

void TChipOperations::RunProgram() {
    Caption = Texts.BtnWrite;
    if (!StartFrame(wsProgram))
        return;
    ReadCache.Forget();
    TDriverCallCheck check(Link.DriverApi(), Link.Library().SpiBatch(), Link.Library().WriteEepromPages());
    Check = &check;
    TAddressModeScope mode(check, Chip, PendingModeExit);
    if (!ModeEntered(mode))
        return;
    ScratchBuffer.fill(0x00);
    TWriteProtection protection(check.Api(), Chip.ChipInfo, Texts);
    const bool unprotected = UnprotectForWriting(protection);
    if (unprotected && MicrowireSelected(Chip))
        MicrowireWriteEnable(true);
    const int32_t chunk =
        ProgramsInBatches(Chip, check.SpiBatch(), Options.UseAAI)
            ? BatchedProgramChunkSize(Chip)
            : EepromProgramChunkSize(Chip.Family == ctEeprom24 ? check.WriteEepromPages() : nullptr,
                                     TransferChunkSize(false, Chip));
    bool programmed =
        unprotected && !ChunkFailed() && UnprotectSpiEeprom() &&
        RunChunks(chunk, [this](int32_t position, int32_t length) { return ProgramChunk(position, length); });
    if (MicrowireSelected(Chip) && !Stopped)
        MicrowireWriteEnable(false);
    bool same = true;
    const bool readBack = programmed && Tag == ssIdle && Options.IsWriteCompleteVerify;
    if (readBack) {
        Window.ShowOperationStatus(Texts.WorkStatus[wsVerify]);
        same = ReadAndCompare(TransferChunkSize(true, Chip), true);
    }
    if (unprotected)
        ReprotectAfterWriting(protection);
    LeaveAddressMode(mode);
    Check = nullptr;
    if (programmed && same)
        Window.SetProgress(100);
    // The buffer is taken as written even after a time-out; not after a broken link, a stop or a chip
    // that refused to be written, nor when only a part of it went to the chip.
    if (LinkFailure.empty() && !Stopped && ProtectionFailure.empty() && Range.WholeChip())
        Buffer.ClearModified();
    if (Tag == ssIdle) {
        const std::string caption =
            Options.IsWriteCompleteVerify ? Texts.BtnWrite + "|" + Texts.BtnVerify : Texts.BtnWrite;
        Finish(WithProtectionNote(SpeedText(caption), "; "), programmed && same);
    }
    if (Stopped || !LinkFailure.empty())
        Fail(FailureText({}));
    else if (!ProtectionFailure.empty())
        Fail(ProtectionFailure);
    else if (!programmed)
        Fail(Texts.sWriteOperTimeout);
    else if (!same)
        Fail(WithProtectionNote(ContentDifferentText(), "\n"));
    else if (readBack && Tag == ssIdle)
        Window.ShowInfo(WithProtectionNote(Texts.sChipVerfyOK, "\n"));
    else if (Tag == ssIdle && !ProtectionNote.empty())
        Window.ShowInfo(ProtectionNote);
    else if (!ProtectionNote.empty())
        SequenceNotes += (SequenceNotes.empty() ? "" : "\n") + ProtectionNote;
}

// Polls until the chip erase has ended, letting messages through meanwhile; false on a time-out or a
// broken link.
bool TChipOperations::WaitEraseReady(uint32_t LimitMs, uint32_t ExpectedMs, uint32_t Position) {
    const TDriverApi& api = Check->Api();
    const uint32_t limit = LimitMs;
    const uint32_t expected = ExpectedMs;
    const uint32_t start = OperationTick();
    std::array<uint8_t, 4> status{};
    for (;;) {
        SpiCommandTable.Opcode(spiReadStatus)(api, DeviceIndex, status, Low(Chip.ChipInfo.RDSR));
        if (ChunkFailed())
            return false;
        if ((status[0] & 0x01) == 0)
            return true;
        const uint32_t elapsed = OperationTick() - start;
        if (elapsed > limit)
            return false;
        // The chip tells nothing of its progress: the bar moves with the time a chip erase usually takes.
        // A sector or block erase leaves the bar to the range it is part of.
        const int percent = TProgressMeter::TimedPercent(elapsed, expected);
        if (expected != 0 && percent != LivePercent) {
            LivePercent = percent;
            Window.SetProgress(percent);
            Window.ShowLiveProgress(
                {0, expected > elapsed ? std::optional<uint32_t>(expected - elapsed) : std::nullopt, AutoStep,
                 AutoSteps});
        }
        YieldEvery1K(1);
        if (ChunkFailed() || StopReached(Position))
            return false;
    }
}

void TChipOperations::RunErase() {
    Caption = Texts.BtnClean;
    if (Chip.Family == ctSpiFlash25 && !Range.WholeChip() &&
        !EraseLayoutOf(Chip.ChipInfo).CanEraseSectors()) {
        Refuse(Texts.sNoSectorErase);
        return;
    }
    if (!StartFrame(wsErase))
        return;
    ReadCache.Forget();
    TDriverCallCheck check(Link.DriverApi(), {}, Link.Library().WriteEepromPages());
    Check = &check;
    // Erasing sends no address: only a mode owed from before is left.
    TAddressModeScope::LeavePendingMode(check, Chip, PendingModeExit);
    ScratchBuffer.fill(0x00);
    // A 24-series EEPROM is erased by writing 0xFF, in the steps programming takes.
    const int32_t chunk = EepromProgramChunkSize(
        Chip.Family == ctEeprom24 ? check.WriteEepromPages() : nullptr, TransferChunkSize(false, Chip));
    bool erased = true;
    TWriteProtection protection(check.Api(), Chip.ChipInfo, Texts);
    if (Chip.Family == ctSpiFlash25 && !Range.WholeChip()) {
        erased = UnprotectForWriting(protection) && EraseSectors(Span());
        if (erased)
            ReprotectAfterWriting(protection);
    } else if (Chip.Family == ctSpiFlash25) {
        const TDriverApi& api = check.Api();
        LivePercent = -1;
        erased = UnprotectForWriting(protection);
        if (erased) {
            SpiCommandTable.Opcode(spiWriteEnable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WREN));
            SpiCommandTable.Opcode(spiChipErase)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.CE));
            SpiCommandTable.Opcode(spiWriteDisable)(api, DeviceIndex, ScratchBuffer, Low(Chip.ChipInfo.WRDI));
            erased = !ChunkFailed() && WaitEraseReady(EraseTimeLimitMs(Chip.BufferSize),
                                                      ExpectedChipEraseMs(Chip.BufferSize), 0);
            // A chip still busy erasing takes no status write; the protection is put back after a
            // finished erase only.
            if (erased)
                ReprotectAfterWriting(protection);
        }
    } else if (Chip.Family == fmSpiEeprom25) {
        // No erase command: the erased state is written like any data.
        TransferBuffer.fill(0xFF);
        erased = UnprotectSpiEeprom() && RunChunks(chunk, [this](int32_t position, int32_t length) {
                     return WriteSpiEeprom(position, length);
                 });
    } else if (MicrowireSelected(Chip)) {
        erased = MicrowireEraseChip();
    } else {
        TransferBuffer.fill(0xFF);
        erased = RunChunks(chunk, [this, &check](int32_t position, int32_t length) {
            WriteEepromChunk(check.Api(), check.WriteEepromPages(), DeviceIndex, Chip.ChipInfo.EepromModel(),
                             static_cast<uint32_t>(position), static_cast<uint32_t>(length),
                             TransferBuffer.data());
            return true;
        });
    }
    Check = nullptr;
    if (erased)
        Window.SetProgress(100);
    const std::string failure = ProtectionFailure.empty() || Stopped || !LinkFailure.empty()
                                    ? FailureText(Texts.sEraseTimeout)
                                    : ProtectionFailure;
    if (Tag != ssIdle) {
        if (!erased)
            Fail(failure);
        else if (!ProtectionNote.empty())
            SequenceNotes += (SequenceNotes.empty() ? "" : "\n") + ProtectionNote;
        return;
    }
    if (erased)
        Window.ShowOperationStatus(WithProtectionNote(UseTimeText(Texts.BtnClean), "; "));
    if (erased)
        Window.ShowInfo(WithProtectionNote(Texts.sEraseOk, "\n"));
    else
        Fail(failure);
    Window.SetOperationsEnabled(true);
}

void TChipOperations::Detect(bool FromMenu) {
    if (Tag == ssIdle)
        Failed = false;
    if (Tag == ssIdle && !Link.Connected()) {
        Refuse(Texts.sNoCH341);
        return;
    }
    // Detecting is what one does with another chip in the socket.
    ReadCache.Forget();
    TChipIdAnswers answers;
    if (!ProbeSocket(answers))
        return;

    const TIdentifyResult result = MatchChipIds(answers, Catalog.SpiChipIdRows());
    Catalog.ShowIdentification(answers, result);
    std::string text;
    switch (result.Outcome) {
    case TIdentifyOutcome::NoChip:
        text = Texts.sNoChipAnswer;
        break;
    case TIdentifyOutcome::Unstable:
        text = Texts.sChipUnstable;
        break;
    case TIdentifyOutcome::SfdpOnly:
        text = FormatText(Texts.sSfdpFlash, {std::to_string(answers.Sfdp.DensityBytes)});
        if (const auto chip = SfdpChipInfo(answers))
            Catalog.UseSfdpChip(*chip);
        break;
    case TIdentifyOutcome::Unknown:
        text = Texts.sNotInDatabase;
        break;
    case TIdentifyOutcome::Found: {
        const auto& candidates = result.Candidates;
        int picked = 0;
        if (candidates.size() > 1) {
            picked = Catalog.ChooseChip(candidates);
            text = Texts.sSeveralChips;
            for (const auto& row : candidates)
                text += "\r\n" + row.Manufacture + " " + row.ChipName;
        }
        if (picked >= 0 && static_cast<size_t>(picked) < candidates.size()) {
            const TChipIdRow& row = candidates[static_cast<size_t>(picked)];
            Catalog.SelectChip(0, row.Manufacture, row.ChipName);
            text += std::string(text.empty() ? "" : "\r\n") + "Manufacture: " + row.Manufacture +
                    "\r\nMemory Name: " + row.ChipName + "\r\nMemory Size: " + row.ChipSize;
        }
        break;
    }
    }
    for (const std::string& line : answers.Lines())
        text += (text.empty() ? "" : "\r\n") + line;
    Catalog.ShowChipInfo(text);
    if (FromMenu)
        Window.ShowInfo(text);
}

void TChipOperations::RunAuto() {
    Caption = Texts.BtnAuto;
    Failed = false;
    if (!Link.Connected()) {
        Refuse(Texts.sNoCH341);
        return;
    }
    if (!ConfirmChipInSocket())
        return;
    Tag = ssRunning;
    Window.SetOperationsEnabled(false);
    Window.ShowOperationStatus("");
    StartTick = OperationTick();
    SequenceNotes.clear();
    // A stop that came while a step ended is honoured before the next step sends anything.
    auto next = [this](bool Wanted) {
        if (Tag == ssAborted || !Wanted)
            return false;
        if (!StopRequested.load())
            return true;
        Stopped = true;
        StopPosition = 0;
        Fail(StoppedText());
        return false;
    };
    // A smart write erases what it must itself: an erase before it would only make every sector differ.
    const bool smart = Options.SmartWrite && Options.IsProgramming;
    const bool erase = Options.IsClean && !smart;
    const bool blank = Options.IsChkBlank && !smart;
    AutoSteps = erase + blank + Options.IsProgramming + Options.IsVerify;
    AutoStep = 0;
    const std::pair<bool, void (TChipOperations::*)()> steps[] = {
        {erase, &TChipOperations::Erase},
        {blank, &TChipOperations::BlankCheck},
        {Options.IsProgramming, smart ? &TChipOperations::SmartWrite : &TChipOperations::Program},
        {Options.IsVerify, &TChipOperations::Verify}};
    for (const auto& [wanted, step] : steps) {
        if (!next(wanted))
            continue;
        ++AutoStep;
        (this->*step)();
    }
    AutoStep = AutoSteps = 0;
    // A failed step has already put its failure line in the status pane.
    if (!Failed)
        Window.ShowOperationStatus(SpeedText(Texts.BtnAuto));
    Tag = ssIdle;
    Window.SetOperationsEnabled(true);
    // What the steps did to the chip's write protection, said once the sequence is over.
    if (!Failed && !SequenceNotes.empty())
        Window.ShowInfo(SequenceNotes);
}
