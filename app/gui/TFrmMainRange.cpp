// Chip operations on the editor's selection.
#include "TFrmMain.h"

#include "EraseLayout.h"
#include "FormatText.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"

#include <QAction>

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex(uint32_t Value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Value));
    return text;
}

} // namespace

bool TFrmMain::ChooseOperationRange(void (TChipOperations::*Operation)()) {
    Operations.SetRange({});
    if (mSelectionOnly == nullptr || !mSelectionOnly->isChecked())
        return true;
    const THexSelection& selection = HexEditor->Core().Selection();
    if (selection.Empty() || selection.Low < 0 || selection.High < selection.Low) {
        ShowError(MainTexts.sNoSelection);
        return false;
    }
    const auto size = static_cast<uint32_t>(std::max(SelectedChip.BufferSize, 0));
    const TOperationRange chosen{static_cast<uint32_t>(selection.Low),
                                 std::min(static_cast<uint32_t>(selection.High) + 1, size)};
    const TOperationTexts& texts = MainTexts.Operation;
    std::string caption = texts.BtnRead;
    TOperationRange range = chosen;
    const bool smart = Options.SmartWrite && Options.IsProgramming;
    const bool erases = Operation == &TChipOperations::Erase ||
                        (Operation == &TChipOperations::Auto && Options.IsClean && !smart);
    if (erases && SelectedChip.Family == ctSpiFlash25)
        range = RoundOut(chosen, EraseLayoutOf(SelectedChip.ChipInfo).SectorSize, size);
    const std::pair<void (TChipOperations::*)(), const std::string*> captions[] = {
        {&TChipOperations::BlankCheck, &texts.BtnChkEmpty}, {&TChipOperations::Verify, &texts.BtnVerify},
        {&TChipOperations::Program, &texts.BtnWrite},       {&TChipOperations::SmartWrite, &texts.BtnWrite},
        {&TChipOperations::Erase, &texts.BtnClean},         {&TChipOperations::Auto, &texts.BtnAuto}};
    for (const auto& [candidate, text] : captions)
        if (candidate == Operation)
            caption = *text;
    std::string question = FormatText(
        MainTexts.sRangeConfirm, {caption, Hex(range.Begin), Hex(range.End - 1), int64_t{range.Length()}});
    if (!(range == chosen))
        question = MainTexts.sRangeRounded + "\n" + question;
    const QStringList buttons{QString::fromStdString(MainTexts.sStart),
                              QString::fromStdString(MainTexts.sCancel)};
    if (TMessageBoxes::Ask(this, QString::fromStdString(MainTexts.Caption), QString::fromStdString(question),
                           buttons, 1) != 0)
        return false;
    Operations.SetRange(range);
    return true;
}
