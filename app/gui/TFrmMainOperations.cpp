// The chip commands: each runs its chip operation with this window as the host.
#include "TFrmAbout.h"
#include "TFrmChipSel.h"
#include "TFrmMain.h"
#include "TFrmOperOption.h"
#include "TFrmStatusReg.h"

#include "ChipState.h"
#include "FormatText.h"
#include "OperationOptionsIni.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"

#include <QAction>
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
    if (BufferSize > 0)
        return true;
    ShowError(MainTexts.sNoChipSelected);
    return false;
}

// The operations move BufferSize bytes; an editor holding another number of bytes (bytes deleted or
// inserted, an undone resize) is brought to the chip's size first, or the command is not run.
bool TFrmMain::BufferFitsChip() {
    auto& editor = HexEditor->Core();
    const int length = editor.DataLength();
    if (length == BufferSize)
        return true;
    const bool shorter = length < BufferSize;
    const std::string text = FormatText(shorter ? MainTexts.sBufferShorter : MainTexts.sBufferLonger,
                                        {int64_t{length}, int64_t{BufferSize}});
    const QStringList buttons{QString::fromStdString(shorter ? MainTexts.sPadBuffer : MainTexts.sCutBuffer),
                              QString::fromStdString(MainTexts.sCancel)};
    if (TMessageBoxes::Ask(this, QString::fromStdString(MainTexts.Caption), QString::fromStdString(text),
                           buttons, 1) != 0)
        return false;
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(BufferSize);
    editor.Refresh();
    return true;
}

void TFrmMain::RunOperation(void (TChipOperations::*Operation)(), bool UsesBuffer) {
    if (OperationRunning)
        return; // a command that slipped through while another one runs
    if (!ChipReady() || (UsesBuffer && !BufferFitsChip()))
        return;
    SyncOperationCaptions();
    // Whatever happens meanwhile (a plug event, an error), every control comes back at the end.
    const TBusyScope scope([this] {
        if (OperationRunning)
            SetOperationsEnabled(true);
        else
            ApplyEnabledState();
    });
    (Operations.*Operation)();
}

void TFrmMain::mReadClick() {
    RunOperation(&TChipOperations::Read, true);
    // The buffer holds the chip now: Save must not put it over the file it came from.
    CurrentFileName.clear();
}
void TFrmMain::mWriteClick() {
    RunOperation(&TChipOperations::Program, true);
}
void TFrmMain::mVerifyClick() {
    RunOperation(&TChipOperations::Verify, true);
}
void TFrmMain::mChkEmptyClick() {
    RunOperation(&TChipOperations::BlankCheck, false);
}
void TFrmMain::mCleanClick() {
    RunOperation(&TChipOperations::Erase, false);
}
void TFrmMain::mAutoClick() {
    RunOperation(&TChipOperations::Auto, Options.IsProgramming || Options.IsVerify);
}

void TFrmMain::mStopClick() {
    if (OperationRunning)
        Operations.RequestStop();
}

void TFrmMain::mDetectClick(bool FromMenu) {
    if (OperationRunning || !mDetect->isEnabled() || !ChipReady())
        return;
    Operations.Detect(FromMenu);
}

void TFrmMain::mStatusRegClick() {
    if (OperationRunning || !mStatusReg->isEnabled() || !ChipReady())
        return;
    TFrmStatusReg dialog(this, Link, MainTexts);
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

void TFrmMain::mHelpContentClick() {
    ShowInfo("Sorry, No Help.");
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
