#include "TMainTexts.h"

void RegisterTranslatableStrings(
    TMainTexts& Texts, const std::function<void(const std::string& Key, std::string& Text)>& Register) {
    TOperationTexts& op = Texts.Operation;
    const std::pair<const char*, std::string*> strings[] = {
        {"TFrmMain.Caption", &Texts.Caption},
        {"TFrmMain.sCH341_Status", &Texts.sCH341_Status},
        {"TFrmMain.sUseTime", &op.sUseTime},
        {"TFrmMain.sRW_UseTime", &op.sRW_UseTime},
        {"TFrmMain.sEditorOffset", &Texts.sEditorOffset},
        {"TFrmMain.sNoCH341", &op.sNoCH341},
        {"TFrmMain.sIgnoreLengthRange", &Texts.BufferFile.sIgnoreLengthRange},
        {"TFrmMain.sRangeAddress", &Texts.sRangeAddress},
        {"TFrmMain.sNoChipEmpty", &op.sNoChipEmpty},
        {"TFrmMain.sWriteOperTimeout", &op.sWriteOperTimeout},
        {"TFrmMain.sChipContentDifferent", &op.sChipContentDifferent},
        {"TFrmMain.sEraseOk", &op.sEraseOk},
        {"TFrmMain.sChipBlank", &op.sChipBlank},
        {"TFrmMain.sChipVerfyOK", &op.sChipVerfyOK},
        {"TFrmMain.sBeginRange", &Texts.sBeginRange},
        {"TFrmMain.sEndRange", &Texts.sEndRange},
        {"TFrmMain.sNotExit", &Texts.sNotExit},
        {"TFrmChipSel.sChipFindCount", &Texts.sChipFindCount},
        {"TFrmMain.sFindNotWords", &Texts.sFindNotWords},
        {"TFrmMain.sGoto", &Texts.sGoto},
        {"TFrmAbout.sAboutCaption", &Texts.sAboutCaption},
        {"TFrmAbout.sVerCaption", &Texts.sVerCaption},
        {"TFrmAbout.sAuthorCaption", &Texts.sAuthorCaption},
        {"TFrmAbout.sClose", &Texts.sClose},
        {"TFrmAbout.sAuthor", &Texts.sAuthor},
        {"TFrmAbout.sCopyright", &Texts.sCopyright},
        {"TFrmMain.sEraseTimeout", &op.sEraseTimeout},
        {"TFrmMain.sTransferFailed", &op.sTransferFailed},
        {"TFrmMain.sStoppedAt", &op.sStoppedAt},
        {"TFrmMain.sReadStoppedAt", &op.sReadStoppedAt},
        {"TFrmMain.sBufferUnchanged", &op.sBufferUnchanged},
        {"TFrmMain.sFailedStatus", &op.sFailedStatus},
        {"TFrmMain.sNoChipAnswer", &op.sNoChipAnswer},
        {"TFrmMain.sChipUnstable", &op.sChipUnstable},
        {"TFrmMain.sNotInDatabase", &op.sNotInDatabase},
        {"TFrmMain.sSfdpFlash", &op.sSfdpFlash},
        {"TFrmMain.sSeveralChips", &op.sSeveralChips},
        {"TFrmMain.sChipMismatch", &op.sChipMismatch},
        {"TFrmMain.sGoOnAnyway", &op.sGoOnAnyway},
        {"TFrmMain.sGoOn", &Texts.sGoOn},
        {"TFrmMain.sLowVoltageChip", &Texts.sLowVoltageChip},
        {"TFrmMain.sLowVoltageMark", &Texts.sLowVoltageMark},
        {"TFrmMain.sProgressFailed", &Texts.sProgressFailed},
        {"TFrmMain.sNoChipSelected", &Texts.sNoChipSelected},
        {"TFrmMain.sBufferShorter", &Texts.sBufferShorter},
        {"TFrmMain.sBufferLonger", &Texts.sBufferLonger},
        {"TFrmMain.sPadBuffer", &Texts.sPadBuffer},
        {"TFrmMain.sCutBuffer", &Texts.sCutBuffer},
        {"TFrmMain.sSaveChanges", &Texts.sSaveChanges},
        {"TFrmMain.sSave", &Texts.sSave},
        {"TFrmMain.sDiscard", &Texts.sDiscard},
        {"TFrmMain.sCancel", &Texts.sCancel},
        {"TFrmMain.sBufferFileFilter", &Texts.sBufferFileFilter},
        {"TFrmMain.sDriverNotLoaded", &Texts.sDriverNotLoaded},
        {"TFrmMain.sDriverEntryMissing", &Texts.sDriverEntryMissing},
        {"TFrmMain.sFindWrapAround", &Texts.sFindWrapAround},
        {"TFrmMain.sFindFromStart", &Texts.sFindFromStart},
        {"TFrmMain.sAutoDone", &Texts.sAutoDone},
        {"TFrmMain.sChipNotErased", &Texts.sChipNotErased},
        {"TFrmMain.sChipDiffersAt", &Texts.sChipDiffersAt},
        {"TFrmMain.sNoFourByteMode", &op.sNoFourByteMode},
        {"TFrmMain.sRangeOutsideChip", &op.sRangeOutsideChip},
        {"TFrmMain.sNoSectorErase", &op.sNoSectorErase},
        {"TFrmMain.sSmartWriteSummary", &op.sSmartWriteSummary},
        {"TFrmMain.sRangeConfirm", &Texts.sRangeConfirm},
        {"TFrmMain.sRangeRounded", &Texts.sRangeRounded},
        {"TFrmMain.sNoSelection", &Texts.sNoSelection},
        {"TFrmMain.sStart", &Texts.sStart},
        {"TFrmMain.sCheckOrgSetting", &op.sCheckOrgSetting},
        {"TFrmMain.sNoMicrowireDriver", &op.sNoMicrowireDriver},
        {"TFrmMain.sNoMicrowireFormat", &op.sNoMicrowireFormat},
        {"TFrmMain.sFamilyUnsupported", &op.sFamilyUnsupported},
        {"TFrmMain.sBadChipRow", &op.sBadChipRow},
        {"TFrmMain.sStatusLocked", &op.sStatusLocked},
        {"TFrmMain.sFourByteModeNotEntered", &op.sFourByteModeNotEntered},
        {"TFrmStatusReg.sConfirmWrite", &Texts.StatusRegister.sConfirmWrite},
        {"TFrmStatusReg.sWrite", &Texts.StatusRegister.sWrite},
        {"TFrmStatusReg.sConfirmPermanent", &Texts.StatusRegister.sConfirmPermanent},
        {"TFrmStatusReg.sLockForGood", &Texts.StatusRegister.sLockForGood},
        {"TFrmStatusReg.sReadBackDiffers", &Texts.StatusRegister.sReadBackDiffers},
        {"TFrmStatusReg.sProtectedRange", &Texts.StatusRegister.sProtectedRange},
        {"TFrmStatusReg.sUnknownLayout", &Texts.StatusRegister.sUnknownLayout},
        {"TFrmStatusReg.sNotProtected", &Texts.StatusRegister.sNotProtected},
        {"TFrmStatusReg.sTipBlockProtect", &Texts.StatusRegister.sTipBlockProtect},
        {"TFrmStatusReg.sTipTopBottom", &Texts.StatusRegister.sTipTopBottom},
        {"TFrmStatusReg.sTipSector", &Texts.StatusRegister.sTipSector},
        {"TFrmStatusReg.sTipComplement", &Texts.StatusRegister.sTipComplement},
        {"TFrmStatusReg.sTipStatusProtect", &Texts.StatusRegister.sTipStatusProtect},
        {"TFrmStatusReg.sTipStatusProtect1", &Texts.StatusRegister.sTipStatusProtect1},
        {"TFrmStatusReg.sTipQuad", &Texts.StatusRegister.sTipQuad},
        {"TFrmStatusReg.sTipEepromBlockProtect", &Texts.StatusRegister.sTipEepromBlockProtect},
        {"TFrmStatusReg.sTipWriteProtectEnable", &Texts.StatusRegister.sTipWriteProtectEnable},
        {"TFrmStatusReg.sTipOneTime", &Texts.StatusRegister.sTipOneTime},
        {"TFrmStatusReg.sTipChipOwn", &Texts.StatusRegister.sTipChipOwn},
        {"TFrmStatusReg.sTipOther", &Texts.StatusRegister.sTipOther},
        {"TFrmMain.sProtectionRemoved", &op.sProtectionRemoved},
        {"TFrmMain.sProtectionRestored", &op.sProtectionRestored},
        {"TFrmMain.sProtectionNotRestored", &op.sProtectionNotRestored},
        {"TFrmMain.sProtectionKept", &op.sProtectionKept},
        {"TFrmMain.sWpPinLow", &op.sWpPinLow},
        {"TFrmMain.sStatusReadBack", &op.sStatusReadBack},
        {"TFrmMain.sRangeTop", &op.RangeWords.Top},
        {"TFrmMain.sRangeBottom", &op.RangeWords.Bottom},
        {"TFrmMain.sRangeWhole", &op.RangeWords.Whole},
        {"TFrmMain.sRangeBlocks", &op.RangeWords.Blocks},
        {"TFrmMain.sRangeNone", &op.RangeWords.None},
        {"TFrmMain.sBadChecksum", &Texts.BufferFile.sBadChecksum},
        {"TFrmMain.sBadRecordCount", &Texts.BufferFile.sBadRecordCount},
        {"TFrmMain.sNoRecords", &Texts.BufferFile.sNoRecords},
        {"TFrmMain.sNoEndRecord", &Texts.BufferFile.sNoEndRecord},
    };
    for (const auto& [key, text] : strings)
        Register(key, *text);
    RegisterBufferToolTexts(Texts.BufferTools, Register);
    // The operation log, the recent files and the user manual.
    Register("TFrmMain.sLogFileFailed", Texts.sLogFileFailed);
    Register("TFrmMain.sRecentFileMissing", Texts.sRecentFileMissing);
    Register("TFrmMain.sManualMissing", Texts.sManualMissing);
    Register("TFrmMain.sManualNotOpened", Texts.sManualNotOpened);
    // The chooser of several programmers.
    Register("TFrmMain.sProgrammerDevice", Texts.sProgrammerDevice);
}

void ForEachTextArray(
    TMainTexts& Texts,
    const std::function<void(const std::string& Key, std::string* Entries, size_t Count)>& Translate) {
    Translate("TFrmMain.sConnectionStatus", Texts.sConnectionStatus.data(), Texts.sConnectionStatus.size());
    Translate("TFrmMain.sInsertMode", Texts.sInsertMode.data(), Texts.sInsertMode.size());
    Translate("TFrmMain.WorkStatus", Texts.Operation.WorkStatus.data(), Texts.Operation.WorkStatus.size());
    Translate("TFrmMain.sFamily", Texts.sFamily.data(), Texts.sFamily.size());
    ForEachBufferToolArray(Texts.BufferTools, Translate);
}
