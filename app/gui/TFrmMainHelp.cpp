// Help: the user manual installed with the program, opened in the desktop's browser.
#include "TFrmMain.h"

#include "ConfigLocation.h"
#include "FormatText.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString TFrmMain::ManualPath() const {
    const std::string folder = Folder.toStdString();
    return QString::fromStdString(DataLocation(folder, InstalledDataFolder(folder), ManualFileName));
}

void TFrmMain::mHelpContentClick() {
    const QString path = ManualPath();
    if (!QFileInfo(path).isFile()) {
        ShowError(FormatText(MainTexts.sManualMissing, {path.toStdString()}));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (!(UrlOpener ? UrlOpener(url) : QDesktopServices::openUrl(url)))
        ShowError(FormatText(MainTexts.sManualNotOpened, {path.toStdString()}));
}
