// The main window's part in chip detection: the choice among several chips that fit.
#include "ChipChoiceMemory.h"
#include "FormatText.h"
#include "SfdpChip.h"
#include "TFrmChipChoice.h"
#include "TFrmMain.h"
#include "TMessageBoxes.h"

#include <QLabel>

int TFrmMain::ChooseChip(const std::vector<TChipIdRow>& Candidates) {
    TFrmChipChoice dialog(this, Candidates, RememberedChipChoice(*ConfigIni, Candidates), MainTexts);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const int chosen = dialog.Chosen();
    RememberChipChoice(*ConfigIni, Candidates, chosen);
    return chosen;
}

// The safe answer is the first and the default: Enter or Esc leaves the chip alone.
bool TFrmMain::ProceedWithOtherChip(const std::string& Text) {
    const QString question = QString::fromStdString(Text + "\n" + MainTexts.Operation.sGoOnAnyway);
    const QStringList buttons{QString::fromStdString(MainTexts.sCancel),
                              QString::fromStdString(MainTexts.sGoOn)};
    return TMessageBoxes::Ask(this, QString::fromStdString(MainTexts.Caption), question, buttons, 0) == 1;
}

// The chip lists hold database chips only, so they stay as they are; the size label says where this
// chip's description comes from.
void TFrmMain::UseSfdpChip(const TChipInfo& Chip) {
    if (!MayDiscardBuffer())
        return;
    SelectedChip.ChipInfo = Chip;
    SelectedChip.Family = ctSpiFlash25;
    ChipLoaded();
    lbSize->setText(QString::fromStdString(std::string(SfdpChipName) + ", " + Chip.ChipSize));
}

// Said in the chip panel rather than in a box: it stays in view while the chip is being placed, and
// restoring the last chip at start-up does not open a box before the window. Before what detection
// says (the panel may cut its end), since a chip detection selected needs the adapter as much as one
// chosen by hand.
void TFrmMain::ShowVoltageWarning() {
    if (SelectedChip.Family != ctSpiFlash25 || SelectedChip.ChipInfo.Voltage != "1.8V")
        return;
    const QString warning =
        QString::fromStdString(FormatText(MainTexts.sLowVoltageChip, {SelectedChip.ChipInfo.ChipName}));
    lbInfo->setText(lbInfo->text().isEmpty() ? warning : warning + "\n" + lbInfo->text());
}
