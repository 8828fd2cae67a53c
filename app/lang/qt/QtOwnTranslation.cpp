/*
 * Keeps at most one Qt base translator installed in the application. The static slot returned by
 * Installed() owns it. Each apply call first removes the previous translator, then installs a
 * freshly loaded one or none. QtOwnTranslationFile reports the path of the translator in the slot.
 */
#include "QtOwnTranslation.h"

#include "TLangManager.h"
#include "TLanguages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// A function-local static, so the three functions share one slot, created on first use.
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

void ApplyQtOwnTranslation(const TLangManager& Manager) {
    const int id = Manager.CurrentLanguageID();
    // Identifier 0 means no language file is current, so the built-in language's translation is
    // used.
    ApplyQtOwnTranslation(id == 0 ? TLangManager::BuiltInLanguageID : id);
}

void ApplyQtOwnTranslation(int LanguageID) {
    auto& installed = Installed();
    // Removing the old translator first means an unknown language or a failed load leaves Qt in
    // English, not in the previous language.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const TSystemLanguage* language = TLanguages::Instance().Find(LanguageID);
    if (language == nullptr || QCoreApplication::instance() == nullptr)
        return;
    auto translator = std::make_unique<QTranslator>();
    const QLocale locale(QString::fromStdString(language->Tag));
    // English locales install nothing. load searches Qt's translations folder for a file named
    // "qtbase", "_" and one of the locale's UI languages, for example qtbase_de.qm.
    if (locale.language() == QLocale::English ||
        !translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // The slot takes ownership only after installation, so a translator that failed to load is
    // destroyed on return.
    installed = std::move(translator);
}

QString QtOwnTranslationFile() {
    const auto& installed = Installed();
    return installed ? installed->filePath() : QString();
}
