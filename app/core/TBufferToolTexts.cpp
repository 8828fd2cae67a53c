#include "TBufferToolTexts.h"

#include <utility>

void RegisterBufferToolTexts(TBufferToolTexts& Texts,
                             const std::function<void(const std::string& Key, std::string& Text)>& Register) {
    const std::pair<const char*, std::string*> strings[] = {
        {"TFrmMain.sUndo", &Texts.sUndo},
        {"TFrmMain.sUndoNamed", &Texts.sUndoNamed},
        {"TFrmMain.sRedo", &Texts.sRedo},
        {"TFrmMain.sRedoNamed", &Texts.sRedoNamed},
        {"TFrmMain.sUndoFill", &Texts.sUndoFill},
        {"TFrmMain.sUndoRead", &Texts.sUndoRead},
        {"TFrmMain.sUndoLoad", &Texts.sUndoLoad},
        {"TFrmMain.sHistoryCleared", &Texts.sHistoryCleared},
        {"TFrmMain.sCrcBuffer", &Texts.sCrcBuffer},
        {"TFrmMain.sCrcSelection", &Texts.sCrcSelection},
        {"TFrmMain.sCrcPending", &Texts.sCrcPending},
        {"TFrmMain.sChecksumsCaption", &Texts.sChecksumsCaption},
        {"TFrmMain.sChecksumsOf", &Texts.sChecksumsOf},
        {"TFrmMain.sCopy", &Texts.sCopy},
        {"TFrmMain.sCloseButton", &Texts.sCloseButton},
        {"TFrmMain.sChecksumsStop", &Texts.sChecksumsStop},
        {"TFrmMain.sChecksumsStopped", &Texts.sChecksumsStopped},
        {"TFrmMain.sCompareCaption", &Texts.sCompareCaption},
        {"TFrmMain.sDifferencesCaption", &Texts.sDifferencesCaption},
        {"TFrmMain.sColumnStart", &Texts.sColumnStart},
        {"TFrmMain.sColumnEnd", &Texts.sColumnEnd},
        {"TFrmMain.sColumnCount", &Texts.sColumnCount},
        {"TFrmMain.sCompareEqual", &Texts.sCompareEqual},
        {"TFrmMain.sCompareDiffers", &Texts.sCompareDiffers},
        {"TFrmMain.sSizesDiffer", &Texts.sSizesDiffer},
        {"TFrmMain.sRangesCut", &Texts.sRangesCut},
        {"TFrmMain.sVerifyDiffers", &Texts.sVerifyDiffers},
        {"TFrmMain.sMapSector", &Texts.sMapSector},
    };
    for (const auto& [key, text] : strings)
        Register(key, *text);
}

void ForEachBufferToolArray(
    TBufferToolTexts& Texts,
    const std::function<void(const std::string& Key, std::string* Entries, size_t Count)>& Translate) {
    Translate("TFrmMain.sMapStates", Texts.sMapStates.data(), Texts.sMapStates.size());
    Translate("TFrmMain.sUndoKinds", Texts.sUndoKinds.data(), Texts.sUndoKinds.size());
}
