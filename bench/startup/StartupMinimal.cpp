// The smallest Qt widget program of the main window's kind, started and timed as startup_bench starts
// the real window: a main window with a menu and a status bar, shown until it is painted and idle.
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    Stamp("main");
    QApplication application(argc, argv);
    Stamp("application");
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    window.setCentralWidget(new QLabel(QStringLiteral("minimal")));
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(828, 569);
    Stamp("window");
    TIdleProbe probe(window);
    window.show();
    return application.exec();
}
