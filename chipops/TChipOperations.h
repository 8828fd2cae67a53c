#pragma once

#include "TChipBufferAccess.h"
#include "TChipCatalog.h"
#include "TOperationOptions.h"
#include "TOperationTexts.h"
#include "TOperationWindow.h"
#include "TProgrammerLink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TAddressModeScope;
class TDriverCallCheck;
class TWriteProtection;

// The sequence state (the main window's Tag).
enum TSequenceState : int { ssIdle = 0, ssRunning = 1, ssAborted = 3 };

// The chip operations on the selected chip (ChipInfo, ChipTypeIndex, BufferSize): blank check, read,
// verify, program, erase, detect and the automatic sequence. Each runs to its end on the caller's
// thread, moving the chip in chunks between the driver and the ChipBuffer, and reports through the
// window: progress, a busy text, a final status text and a message box with the outcome.
//
// Besides what the chip answers, a chunk fails when the driver reports a failed transfer or when the
// programmer is removed while the operation runs (the removal arrives while messages are let through).
//
// An error thrown inside an operation (the buffer, memory) ends it like any failure: the error is shown,
// the controls come back and the sequence state is Idle again. A read fills a buffer of its own and
// hands it over only when complete, so a failed read leaves the ChipBuffer as it was.
class TChipOperations {
public:
    TChipOperations(TProgrammerLink& Link, TOperationWindow& Window, TChipBufferAccess& Buffer,
                    TChipCatalog& Catalog, const TOperationOptions& Options, const TOperationTexts& Texts);

    void BlankCheck();
    void Read();
    void Verify();
    void Program();
    void Erase();
    // FromMenu: the report also goes into an information box.
    void Detect(bool FromMenu);
    void Auto();

    // Asks the running operation or sequence to stop at its next safe point: after the current chunk
    // (page, sector) or status poll, never inside a command frame. Safe from a signal handler. The chip
    // is then left write-disabled and the outcome names the address reached.
    void RequestStop() { StopRequested.store(true); }

    [[nodiscard]] TSequenceState SequenceState() const { return Tag; }
    // Whether the last operation or sequence ended with an error box (for the command line).
    [[nodiscard]] bool LastFailed() const { return Failed; }

    // The longest a chip erase of ChipSize bytes may take before it counts as failed.
    [[nodiscard]] static uint32_t EraseTimeLimitMs(int32_t ChipSize);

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
    bool RunChunks(int32_t ChunkSize, const TChunkStep& Step);
    void YieldEvery1K(uint32_t Position);
    bool ChunkFailed();
    int32_t ReadChunk(int32_t Position, int32_t ChunkSize);
    bool ReadAndCompare(int32_t ChunkSize, bool WithBuffer);
    void WriteStatusRegister();
    bool UnprotectForWriting(TWriteProtection& Protection);
    void ReprotectAfterWriting(TWriteProtection& Protection);
    [[nodiscard]] std::string WithProtectionNote(const std::string& Text, const char* Separator) const;
    bool ProgramChunk(int32_t Position, int32_t Length);
    bool WaitEraseReady();
    void Refuse(const std::string& Text);
    bool LeaveAddressMode(TAddressModeScope& Mode);
    bool ModeEntered(TAddressModeScope& Mode);
    void Fail(const std::string& Text);
    void Finish(const std::string& StatusText, bool Succeeded);
    // Milliseconds for elapsed times, speeds and time-outs: the driver's clock when it offers one, else
    // the window's.
    [[nodiscard]] uint32_t OperationTick() const;
    [[nodiscard]] std::string UseTimeText(const std::string& Caption) const;
    [[nodiscard]] std::string SpeedText(const std::string& Caption) const;

    TProgrammerLink& Link;
    TOperationWindow& Window;
    TChipBufferAccess& Buffer;
    TChipCatalog& Catalog;
    const TOperationOptions& Options;
    const TOperationTexts& Texts;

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
};
