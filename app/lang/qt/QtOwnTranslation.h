#pragma once

#include <QString>

class TLangManager;

// Qt's own texts (the file dialog's labels, the standard buttons of message and input boxes) in the
// language in force: the current language file's, else the built-in one. Qt's translation for it
// (qtbase_<language>.qm) comes from Qt's translations folder; when there is none, Qt's texts stay
// in English.
void ApplyQtOwnTranslation(const TLangManager& Manager);
// The same for a language identifier.
void ApplyQtOwnTranslation(int LanguageID);
// The translation file in use, empty when Qt speaks English.
[[nodiscard]] QString QtOwnTranslationFile();
