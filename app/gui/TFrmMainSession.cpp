// What the main window keeps and tells beyond the commands: its title with the current file, where it
// was left on the screen, and why no programmer can be connected.
#include "TFrmMain.h"

#include "ConfigKeys.h"
#include "FormatText.h"
#include "THexEditorEx.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

void TFrmMain::UpdateWindowTitle() {
    QString title = QString::fromStdString(MainTexts.Caption);
    if (!CurrentFileName.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(CurrentFileName).fileName();
    // Qt puts the modified mark "*" in place of "[*]" while the window is marked modified.
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowModified(HexEditor->Core().DataModified());
}

// A remembered place is used only when it is on a screen, so a window never opens out of reach.
void TFrmMain::RestoreWindowPlace() {
    using namespace ConfigKeys;
    const int width = ConfigIni->ReadInteger(Window, WindowWidth, 0);
    const int height = ConfigIni->ReadInteger(Window, WindowHeight, 0);
    if (width <= 0 || height <= 0)
        return;
    const QRect place(ConfigIni->ReadInteger(Window, WindowLeft, 0),
                      ConfigIni->ReadInteger(Window, WindowTop, 0), std::max(width, minimumWidth()),
                      std::max(height, minimumHeight()));
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(place);
    if (visible) {
        resize(place.size());
        move(place.topLeft());
    }
    if (ConfigIni->ReadInteger(Window, WindowMaximized, 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmMain::WriteWindowPlace() {
    using namespace ConfigKeys;
    const QRect place = isMaximized() ? normalGeometry() : geometry();
    ConfigIni->WriteInteger(Window, WindowLeft, place.x());
    ConfigIni->WriteInteger(Window, WindowTop, place.y());
    ConfigIni->WriteInteger(Window, WindowWidth, place.width());
    ConfigIni->WriteInteger(Window, WindowHeight, place.height());
    ConfigIni->WriteInteger(Window, WindowMaximized, isMaximized() ? 1 : 0);
}

std::string TFrmMain::DriverFailureText() const {
    const TDriverLibrary& library = Link.Library();
    switch (library.Failure()) {
    case TDriverLoadFailure::None:
        return {};
    case TDriverLoadFailure::CannotLoad:
        return FormatText(MainTexts.sDriverNotLoaded, {library.RequestedName(), library.FailureDetail()});
    case TDriverLoadFailure::NoExportFunction:
    case TDriverLoadFailure::MissingEntryPoint:
        break;
    }
    return FormatText(MainTexts.sDriverEntryMissing, {library.RequestedName(), library.FailureDetail()});
}

// An unusable driver library is a different trouble from an unplugged programmer: the status bar
// says which in its tip, and the first showing of the window says it once in a box.
void TFrmMain::ShowDriverFailure(bool Announce) {
    const std::string reason = DriverFailureText();
    spStatus->setToolTip(QString::fromStdString(reason));
    if (Announce && !reason.empty())
        ShowWarning(reason);
}
