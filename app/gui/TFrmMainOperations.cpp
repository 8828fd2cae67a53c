// The chip commands: each runs its chip operation with this window as the host.
#include "TFrmAbout.h"
#include "TFrmChipSel.h"
#include "TFrmMain.h"
#include "TFrmOperOption.h"
#include "TFrmStatusReg.h"

#include "FormatText.h"
#include "OperationOptionsIni.h"
#include "ScopeGuard.h"
#include "TBufferTools.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace {

// Gives every control back when the operation ends, however it ends.
class TBusyScope {
public:
    explicit TBusyScope(std::function<void()> Restore) : Restore(std::move(Restore)) {}
    ~TBusyScope() { Restore(); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    std::function<void()> Restore;
};

} // namespace

// The operations name themselves with the toolbar buttons' current captions, which follow the language.
void TFrmMain::SyncOperationCaptions() {
    auto caption = [this](const char* Name, std::string& Target) {
        if (auto it = Buttons.find(Name); it != Buttons.end())
            Target = it->second->text().toStdString();
    };
    TOperationTexts& texts = MainTexts.Operation;
    caption("BtnChkEmpty", texts.BtnChkEmpty);
    caption("BtnRead", texts.BtnRead);
    caption("BtnWrite", texts.BtnWrite);
    caption("BtnVerify", texts.BtnVerify);
    caption("BtnClean", texts.BtnClean);
    caption("BtnAuto", texts.BtnAuto);
}

// Without the chip database no chip is loaded, and nothing may run on a chip nobody chose.
bool TFrmMain::ChipReady() {
    if (SelectedChip.BufferSize > 0)
        return true;
    ShowError(MainTexts.sNoChipSelected);
    return false;
}

// The operations move BufferSize bytes; an editor holding another number of bytes (bytes deleted or
// inserted, an undone resize) is brought to the chip's size first, or the command is not run.
bool TFrmMain::BufferFitsChip() {
    auto& editor = HexEditor->Core();
    const int length = editor.DataLength();
    if (length == SelectedChip.BufferSize)
        return true;
    const bool shorter = length < SelectedChip.BufferSize;
    const std::string text = FormatText(shorter ? MainTexts.sBufferShorter : MainTexts.sBufferLonger,
                                        {int64_t{length}, int64_t{SelectedChip.BufferSize}});
    const QStringList buttons{QString::fromStdString(shorter ? MainTexts.sPadBuffer : MainTexts.sCutBuffer),
                              QString::fromStdString(MainTexts.sCancel)};
    if (TMessageBoxes::Ask(this, QString::fromStdString(MainTexts.Caption), QString::fromStdString(text),
                           buttons, 1) != 0)
        return false;
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(SelectedChip.BufferSize);
    editor.Refresh();
    return true;
}

void TFrmMain::RunOperation(void (TChipOperations::*Operation)(), bool UsesBuffer, bool Logged) {
    if (OperationRunning)
        return; // a command that slipped through while another one runs
    if (!ChipReady() || (UsesBuffer && !BufferFitsChip()))
        return;
    SyncOperationCaptions();
    if (!ChooseOperationRange(Operation))
        return;
    // Whatever happens meanwhile (a plug event, an error), every control comes back at the end, and
    // the next operation covers the whole chip again unless a range is chosen for it.
    const TBusyScope scope([this] {
        Operations.SetRange({});
        if (OperationRunning)
            SetOperationsEnabled(true);
        else
            ApplyEnabledState();
    });
    if (!Logged) {
        (Operations.*Operation)();
        return;
    }
    const uint32_t logStart = LogTick();
    StartLogCapture();
    (Operations.*Operation)();
    LogChipOperation(Operation, logStart);
}

void TFrmMain::mReadClick() {
    RunOperation(&TChipOperations::Read, true);
    // The buffer holds the chip now: Save must not put it over the file it came from.
    CurrentFileName.clear();
    Tools->ShowHistoryNotice();
}
void TFrmMain::mWriteClick() {
    RunOperation(Options.SmartWrite ? &TChipOperations::SmartWrite : &TChipOperations::Program, true);
    ListChipDifferences();
}
void TFrmMain::mVerifyClick() {
    RunOperation(&TChipOperations::Verify, true);
    ListChipDifferences();
}
void TFrmMain::mChkEmptyClick() {
    RunOperation(&TChipOperations::BlankCheck, false);
}
void TFrmMain::mCleanClick() {
    RunOperation(&TChipOperations::Erase, false);
}
void TFrmMain::mAutoClick() {
    RunOperation(&TChipOperations::Auto, Options.IsProgramming || Options.IsVerify);
    ListChipDifferences();
}

// Verification stops at the first differing chunk; the list needs the whole chip, read once more
// beside the buffer (never into it). The failed command's status and bar stay as they were, and its
// log line is the only one: the user asked for no read.
void TFrmMain::ListChipDifferences() {
    if (!Operations.LastFailed() || LastErrorText != MainTexts.Operation.sChipContentDifferent)
        return;
    LastErrorText.clear();
    std::vector<uint8_t> chip(static_cast<size_t>(std::max(SelectedChip.BufferSize, 0)));
    const QString status = spUseTime->text();
    {
        ChipCapture = &chip;
        const TScopeGuard release([this] { ChipCapture = nullptr; });
        RunOperation(&TChipOperations::Read, true, false);
    }
    const bool read = !Operations.LastFailed();
    ShowProgressFailed();
    spUseTime->setText(status);
    if (read)
        Tools->ShowDifferences(chip, {});
}

void TFrmMain::mStopClick() {
    if (OperationRunning)
        Operations.RequestStop();
}

void TFrmMain::mDetectClick(bool FromMenu) {
    if (OperationRunning || !mDetect->isEnabled() || !ChipReady())
        return;
    const uint32_t logStart = LogTick();
    StartLogCapture();
    Operations.Detect(FromMenu);
    LogDetect(logStart);
}

void TFrmMain::mStatusRegClick() {
    if (OperationRunning || !mStatusReg->isEnabled() || !ChipReady())
        return;
    TFrmStatusReg dialog(this, Link, SelectedChip.ChipInfo, MainTexts);
    if (dialog.ReadChip())
        dialog.exec();
}

void TFrmMain::mOpterClick() {
    ApplyEnabledState();
}

void TFrmMain::mOpterOptionClick() {
    if (OperationRunning)
        return; // the running operation reads the options as it goes
    TFrmOperOption dialog(this);
    dialog.SetOptions(Options);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Options = dialog.Options();
    WriteOperationOptions(*ConfigIni, Options);
}

void TFrmMain::mAboutClick() {
    TFrmAbout about(this, MainTexts);
    about.exec();
}

void TFrmMain::mExitClick() {
    close();
}

void TFrmMain::BtnChipFindClick() {
    Guarded([this] {
        TFrmChipSel dialog(this, DM, MainTexts);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const TChipListRow chosen = dialog.Chosen();
        SelectChip(chosen.ChipType, chosen.Manufacture, chosen.ChipName);
    });
}
