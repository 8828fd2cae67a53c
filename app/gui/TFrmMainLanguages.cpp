// The main window's part in translation: the registered texts, the language menu and what a change of
// language refreshes.
#include "TFrmMain.h"

#include "ConfigLocation.h"
#include "FormTranslation.h"
#include "QtOwnTranslation.h"
#include "StartupLanguage.h"
#include "TBufferTools.h"
#include "TLanguageMenu.h"

#include <QComboBox>
#include <QLabel>

void TFrmMain::SetUpLanguages() {
    InstallQtTranslation(LangManager);
    SetFormClassName(*this, QStringLiteral("TFrmMain"));
    // Lists the program fills itself are not translated by component.
    for (QObject* list : {static_cast<QObject*>(cbChipType), static_cast<QObject*>(cbManufacture),
                          static_cast<QObject*>(cbChipName)})
        SetComponentTag(*list, 2001);
    LangManager.LanguageStorage().SetLanguagePath(
        DataLocation(Folder.toStdString(), InstalledDataFolder(Folder.toStdString()), "Languages") + "/");
    Language = StartupLanguageID(*ConfigIni, LangManager.LanguageStorage());
    LangManager.AddLanguageListener<&TFrmMain::RefreshTexts>(this);
    RegisterTranslatableStrings(MainTexts, [this](const std::string& Key, std::string& Text) {
        LangManager.RegisterTextVariable(Text, Key);
    });
    LanguageMenu = std::make_unique<TLanguageMenu>(LangManager, *mlanguages);
    LanguageMenu->Build(Language);
    ApplyQtOwnTranslation(LangManager);
}

void TFrmMain::RefreshTexts() {
    ForEachTextArray(MainTexts, [this](const std::string& Key, std::string* Entries, size_t Count) {
        LangManager.TranslateTextArray(std::span<std::string>(Entries, Count), Key);
    });
    for (int family = 0; family < FamilyCount && family < cbChipType->count(); ++family)
        cbChipType->setItemText(family,
                                QString::fromStdString(MainTexts.sFamily[static_cast<size_t>(family)]));
    // The chip names carry the 1.8 V mark in the language chosen.
    for (int i = 0; i < cbChipName->count() && static_cast<size_t>(i) < Selection.ChipNames().size(); ++i)
        cbChipName->setItemText(i, ChipNameText(static_cast<size_t>(i)));
    spUseTime->clear();
    EditorSelectionChanged();
    Tools->RefreshTexts();
    ShowConnectionStatus(Link.DeviceHandle());
}
