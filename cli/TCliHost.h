#pragma once

#include "CliJson.h"
#include "TChipBufferAccess.h"
#include "TChipCatalog.h"
#include "TConnectionStatusView.h"
#include "THexEditorCoreEx.h"
#include "TOperationRange.h"
#include "TOperationWindow.h"
#include "TProgrammerLink.h"
#include "TSelectedChip.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class TDM;

// The chip operations' host on the command line: progress as one line on stderr, outcomes on stdout,
// the buffer in a hex editor model, and device notifications delivered between chunks.
class TCliHost : public TOperationWindow,
                 public TChipBufferAccess,
                 public TChipCatalog,
                 public TConnectionStatusView {
public:
    explicit TCliHost(TDM* Database);

    TProgrammerLink Link{*this};
    // The chip --chip names (or the chip's own parameter table describes); the operations read it.
    TSelectedChip Chip;
    THexEditorCoreEx Buffer;
    std::vector<std::string> Errors;
    // While set, errors are only collected; the command prints them when it has looked at them.
    bool HoldErrors = false;
    std::vector<std::string> Infos;
    std::vector<std::string> Warnings; // about the file loaded, e.g. longer than the chip
    // The chip detection moved the selection to: "manufacturer\tname", empty when nothing was found.
    std::string DetectedChip;
    // What the last detection read and found.
    TChipIdAnswers IdAnswers;
    TIdentifyResult Identified;
    // --chip of detect: the chip to take when several fit.
    std::string PreferredChip;
    int ChooseChip(const std::vector<TChipIdRow>& Candidates) override;
    // --force: erase, program and auto go on with a chip in the socket that is not the one named.
    bool Force = false;
    bool OtherChipRefused = false; // without --force: the command says how to go on
    bool ChecksChipInSocket() override { return true; }
    bool ProceedWithOtherChip(const std::string& Text) override;
    // --quiet: no progress or status lines. --json: the outcome texts are only collected (Errors,
    // Infos), for the JSON line.
    bool Quiet = false;
    bool PrintOutcome = true;
    // With --json, the checksums of what read read, for its outcome line.
    std::optional<TJsonObject> Checksums;
    // --range (empty: the whole chip) and what a smart write did.
    TOperationRange Range;
    std::optional<TJsonObject> SmartWrite;

    // TOperationWindow
    void SetProgress(int Percent) override;
    void ShowLiveProgress(const TLiveProgress& Live) override { LiveText = Live.Text(); }
    void ShowProgressFailed() override { EndProgressLine(); }
    void ShowOperationStatus(const std::string& Text) override;
    void ShowError(const std::string& Text) override;
    void ShowInfo(const std::string& Text) override;
    void SetOperationsEnabled(bool) override {}
    void ProcessMessages() override { Link.DeliverPendingNotifications(); }
    uint32_t TickCount() override;
    // TChipBufferAccess
    void ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) override;
    void WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) override;
    void ClearModified() override { Buffer.SetDataModified(false); }
    void Refresh() override {}
    // TChipCatalog
    std::vector<TDetectCandidate> FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) override;
    void SelectChip(int32_t RowType, const std::string& Manufacturer, const std::string& Name) override;
    void ShowChipInfo(const std::string&) override {}
    std::vector<TChipIdRow> SpiChipIdRows() override;
    void ShowIdentification(const TChipIdAnswers& Answers, const TIdentifyResult& Result) override {
        IdAnswers = Answers;
        Identified = Result;
    }
    // TConnectionStatusView
    void ShowConnectionStatus(int32_t) override {}

    // Ends the progress line before other output.
    void EndProgressLine();

private:
    // Speed, time left and step of the running operation, after the percentage.
    std::string LiveText;
    TDM* Database;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    int LastPercent = -1;
    std::string Status;
    bool ProgressShown = false;
};
