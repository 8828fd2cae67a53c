// The chip commands: each runs its chip operation with this window as the host.
#include "TFrmAbout.h"
#include "TFrmChipSel.h"
#include "TFrmMain.h"
#include "TFrmOperOption.h"

#include "ChipState.h"
#include "OperationOptionsIni.h"

#include <QAction>
#include <QToolButton>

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

void TFrmMain::RunOperation(void (TChipOperations::*Operation)()) {
    if (OperationRunning)
        return; // a command that slipped through while another one runs
    SyncOperationCaptions();
    (Operations.*Operation)();
    // Whatever happened meanwhile (a plug event, an error), every control comes back now.
    if (OperationRunning)
        SetOperationsEnabled(true);
    else
        ApplyEnabledState();
}

void TFrmMain::mReadClick() {
    RunOperation(&TChipOperations::Read);
    // The buffer holds the chip now: Save must not put it over the file it came from.
    CurrentFileName.clear();
}
void TFrmMain::mWriteClick() {
    RunOperation(&TChipOperations::Program);
}
void TFrmMain::mVerifyClick() {
    RunOperation(&TChipOperations::Verify);
}
void TFrmMain::mChkEmptyClick() {
    RunOperation(&TChipOperations::BlankCheck);
}
void TFrmMain::mCleanClick() {
    RunOperation(&TChipOperations::Erase);
}
void TFrmMain::mAutoClick() {
    RunOperation(&TChipOperations::Auto);
}

void TFrmMain::mDetectClick(bool FromMenu) {
    if (OperationRunning || !mDetect->isEnabled())
        return;
    Operations.Detect(FromMenu);
}

void TFrmMain::mOpterClick() {
    ApplyEnabledState();
}

void TFrmMain::mOpterOptionClick() {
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
