// vellcrest: the programmer's main program. It takes no arguments.
#include "ConfigLocation.h"
#include "TDM.h"
#include "TFrmMain.h"
#include "TNqDBLoginForm.h"
#include "TSingleInstance.h"
#include "TVellcrestApplication.h"
#include "ToolbarIcons.h"

#include "NqHostHooks.h"

int main(int argc, char** argv) {
    TVellcrestApplication application(argc, argv);
    // One copy at a time: a second one brings the first one's window forward and ends.
    TSingleInstance instance(TSingleInstance::RuntimeFolder());
    TFrmMain* shown = nullptr;
    const bool first = instance.Claim([&shown] {
        if (shown == nullptr)
            return;
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    if (!first) {
        // Nothing more to do whether or not the first copy answered: it runs, and this one must not.
        (void)instance.AskFirstToRaise();
        return 0;
    }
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
    shown = &window;
    const int status = application.exec();
    shown = nullptr;
    return status;
}
