// vellcrest: the programmer's main program. It takes no arguments.
#include "ConfigLocation.h"
#include "TDM.h"
#include "TFrmMain.h"
#include "TNqDBLoginForm.h"
#include "TVellcrestApplication.h"
#include "ToolbarIcons.h"

#include "NqHostHooks.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// One instance at a time: a second one ends at once, without a window or a message.
QString LockFileName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Vellcrest.lock");
}

} // namespace

int main(int argc, char** argv) {
    TVellcrestApplication application(argc, argv);
    QLockFile instance(LockFileName());
    if (!instance.tryLock(0))
        return 0;
    application.setApplicationName(QStringLiteral("Vellcrest"));
    application.setWindowIcon(ApplicationIcon());

    TNqDBLoginForm::Install();
    // Busy work of the database engine shows the wait cursor.
    TNqHostHooks::SetBusyIndicator([](bool Busy) {
        if (Busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    TDM database(programFolder.toStdString(), InstalledDataFolder(programFolder.toStdString()));
    TFrmMain window(programFolder, database);
    window.show();
    return application.exec();
}
