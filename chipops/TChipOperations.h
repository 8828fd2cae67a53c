#pragma once

#include "ChipReadCache.h"
#include "SmartWritePlan.h"
#include "TChipBufferAccess.h"
#include "TChipCatalog.h"
#include "TOperationOptions.h"
#include "TOperationRange.h"
#include "TOperationTexts.h"
#include "TOperationWindow.h"
#include "TProgrammerLink.h"
#include "TProgressMeter.h"
#include "TSelectedChip.h"
#include "TransferBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TAddressModeScope;
class TDriverCallCheck;
class TWriteProtection;

// The sequence state (the main window's Tag).
enum TSequenceState : int { ssIdle = 0, ssRunning = 1, ssAborted = 3 };

// The chip operations on the selected chip (Chip: its ChipInfo, Family and BufferSize, read when an
// operation runs): blank check, read, verify, program, erase, detect and the automatic sequence. Each runs to
// its end on the caller's thread, moving the chip in chunks between the driver and the ChipBuffer, and
// reports through the window: progress, a busy text, a final status text and a message box with the outcome.
//
// Besides what the chip answers, a chunk fails when the driver reports a failed transfer or when the
// programmer is removed while the operation runs (the removal arrives while messages are let through).
//
// An error thrown inside an operation (the buffer, memory) ends it like any failure: the error is shown,
// the controls come back and the sequence state is Idle again. A read fills a buffer of its own and
// hands it over only when complete, so a failed read leaves the ChipBuffer as it was.
class TChipOperations {
public:
    // Chip is the host's selected chip: it must outlive the operations, which read it as it is when they
    // run (a detection changes it through Catalog).
    TChipOperations(TProgrammerLink& Link, TOperationWindow& Window, TChipBufferAccess& Buffer,
                    TChipCatalog& Catalog, const TSelectedChip& Chip, const TOperationOptions& Options,
                    const TOperationTexts& Texts);

    void BlankCheck();
    void Read();
    void Verify();
    void Program();
    void Erase();
    // FromMenu: the report also goes into an information box.
    void Detect(bool FromMenu);
    void Auto();
    // Programs only the sectors whose chip content differs from the buffer (SmartWrite.cpp).
    void SmartWrite();

    // Confines read, program, verify, erase, blank check and smart write to a part of the chip; the
    // default range is the whole chip. An SPI flash erases whole sectors: see EraseRangeOf.
    void SetRange(TOperationRange Part) { Range = Part; }
    [[nodiscard]] TOperationRange OperationRange() const { return Range; }
    // What the last program or erase did to the chip's write protection (removed, restored); empty when
    // nothing.
    [[nodiscard]] const std::string& LastProtectionNote() const { return ProtectionNote; }
    // What the last smart write found and did.
    [[nodiscard]] const TSmartWriteSummary& LastSmartWrite() const { return SmartSummary; }

    // Asks the running operation or sequence to stop at its next safe point: after the current chunk
    // (page, sector) or status poll, never inside a command frame. Safe from a signal handler. The chip
    // is then left write-disabled and the outcome names the address reached.
    void RequestStop() { StopRequested.store(true); }

    [[nodiscard]] TSequenceState SequenceState() const { return Tag; }
    // Whether the last operation or sequence ended with an error box (for the command line).
    [[nodiscard]] bool LastFailed() const { return Failed; }

    // The longest a chip erase of ChipSize bytes may take before it counts as failed.
    [[nodiscard]] static uint32_t EraseTimeLimitMs(int32_t ChipSize);
    // What a chip erase of ChipSize bytes usually takes: the pace of the bar while it runs.
    [[nodiscard]] static uint32_t ExpectedChipEraseMs(int32_t ChipSize);

private:
    using TChunkStep = std::function<bool(int32_t Position, int32_t Length)>;

    // Runs one operation so that nothing it throws escapes: see the class comment.
    void Guarded(void (TChipOperations::*Body)());
    void RunBlankCheck();
    void RunRead();
    void RunVerify();
    void RunProgram();
    void RunErase();
    void RunAuto();
    bool StopReached(uint32_t Position);
    void LeaveChipWriteDisabled();
    [[nodiscard]] std::string StoppedText() const;
    [[nodiscard]] std::string FailureText(const std::string& ChipAnswer) const;

    bool StartFrame(TWorkStatus Busy);
    // Steps through Part (the operation's span when empty) in chunks that never cross a multiple of
    // ChunkSize, so that a page program stays inside its page wherever the range starts.
    bool RunChunks(int32_t ChunkSize, const TChunkStep& Step, TOperationRange Part = {});
    void YieldEvery1K(uint32_t Position);
    bool ChunkFailed();
    int32_t ReadChunk(int32_t Position, int32_t ChunkSize);
    bool ReadAndCompare(int32_t ChunkSize, bool WithBuffer);
    void WriteStatusRegister();
    // Data: the bytes to program; nullptr takes them from the buffer.
    bool ProgramChunk(int32_t Position, int32_t Length, const uint8_t* Data = nullptr);
    // ExpectedMs: the usual time, which the bar follows (0: the bar stays).
    bool WaitEraseReady(uint32_t LimitMs, uint32_t ExpectedMs, uint32_t Position);
    // The bytes the running operation covers: the range, else the whole buffer.
    [[nodiscard]] TOperationRange Span() const;
    bool RangeFitsChip();
    // Sector and block erase (RangeErase.cpp).
    bool EraseSectors(TOperationRange Part);
    bool SendEraseUnit(const TEraseUnit& Unit);
    // Smart write (SmartWrite.cpp).
    void RunSmartWrite();
    // The key a complete read of the whole chip is kept under; false when reading the identification
    // failed.
    bool ReadKeyFor(TChipReadKey& Key);
    [[nodiscard]] TChipReadKey ReadKey();
    bool ReadRegion(TOperationRange Region, std::vector<uint8_t>& Content);
    // False when a step failed; ChipAnswer then names a time-out (a broken link sets LinkFailure).
    bool RunSmartSteps(const TSmartWritePlan& Plan, TOperationRange Region,
                       const std::vector<uint8_t>& Target, std::string& ChipAnswer);
    bool VerifySmartSteps(const TSmartWritePlan& Plan, TOperationRange Region,
                          const std::vector<uint8_t>& Target);
    bool WriteSpiEeprom(int32_t Position, int32_t Length);
    bool UnprotectSpiEeprom();
    bool UnprotectForWriting(TWriteProtection& Protection);
    void ReprotectAfterWriting(TWriteProtection& Protection);
    [[nodiscard]] std::string WithProtectionNote(const std::string& Text, const char* Separator) const;
    void Refuse(const std::string& Text);
    // TChipOperationsIdCheck.cpp: before erase, program or auto on an SPI flash, whether the chip in the
    // socket is the selected one, or the host goes on with another one; false = refused.
    bool ConfirmChipInSocket();
    // Asks the chip with every identification command; false (refused) when the transfers failed.
    bool ProbeSocket(TChipIdAnswers& Answers);
    bool LeaveAddressMode(TAddressModeScope& Mode);
    bool ModeEntered(TAddressModeScope& Mode);
    void Fail(const std::string& Text);
    void Finish(const std::string& StatusText, bool Succeeded);
    // Milliseconds for elapsed times, speeds and time-outs: the driver's clock when it offers one, else
    // the window's.
    [[nodiscard]] uint32_t OperationTick() const;
    // 93-series parts (TChipOperationsMicrowire.cpp): the chunk steps, the write enable around a
    // program, the chip erase, and the verify failure text with its hint on the organisation.
    [[nodiscard]] bool MicrowireUsable();
    [[nodiscard]] int32_t MicrowireReadChunk(int32_t Position, int32_t Length);
    [[nodiscard]] bool MicrowireProgramChunk(int32_t Position, int32_t Length);
    void MicrowireWriteEnable(bool Enable);
    [[nodiscard]] bool MicrowireEraseChip();
    [[nodiscard]] std::string ContentDifferentText() const;
    [[nodiscard]] std::string UseTimeText(const std::string& Caption) const;
    [[nodiscard]] std::string SpeedText(const std::string& Caption) const;

    TProgrammerLink& Link;
    TOperationWindow& Window;
    TChipBufferAccess& Buffer;
    TChipCatalog& Catalog;
    const TSelectedChip& Chip;
    const TOperationOptions& Options;
    const TOperationTexts& Texts;
    // SPI read frames, one chunk of data to program, the EEPROM transfer area, identification answers.
    TTransferBuffer TransferBuffer{};
    // One- and two-byte SPI command frames and comparison data.
    TTransferBuffer ScratchBuffer{};

    TSequenceState Tag = ssIdle;
    uint32_t StartTick = 0;
    uint32_t LastYieldTick = 0;
    bool Failed = false;
    // Set while a step runs: why the chunk loop stopped, when it stopped for a broken link.
    std::string LinkFailure;
    const TDriverCallCheck* Check = nullptr;
    std::atomic<bool> StopRequested{false};
    // Set when a stop request was honoured; StopPosition is the first address not yet handled.
    bool Stopped = false;
    uint32_t StopPosition = 0;
    // The caption of the running operation, for the failure line in the status pane.
    std::string Caption;
    // What the status write before program or erase found: the refusal, and what was removed or put
    // back; the sequence says the notes of its steps at its end.
    std::string ProtectionFailure;
    std::string ProtectionNote;
    std::string SequenceNotes;
    // The EX4B still owed to a chip left in 4-byte mode by a broken link (0 = none).
    uint8_t PendingModeExit = 0;
    TOperationRange Range;
    TChipReadCache ReadCache;
    TSmartWriteSummary SmartSummary;
    // Speed and time left of the running chunk loop; the step of the sequence (0 outside it).
    TProgressMeter Meter;
    int AutoStep = 0;
    int AutoSteps = 0;
    int LivePercent = -1;
    void ShowLive(uint32_t Position, int Percent);
};
