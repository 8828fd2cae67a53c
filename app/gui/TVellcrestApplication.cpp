/*
 * Catches any exception that escapes Qt's event delivery and shows it in a critical message box
 * over the active window. The box caption lives in one function-local string, which
 * SetErrorCaption replaces.
 */
#include "TVellcrestApplication.h"

#include "TMessageBoxes.h"

#include <exception>

namespace {

// Function-local static, so the caption exists on first use, whether that comes from notify or
// from SetErrorCaption.
QString& ErrorCaption() {
    static QString caption = QStringLiteral("Vellcrest");
    return caption;
}

} // namespace

TVellcrestApplication::TVellcrestApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TVellcrestApplication::SetErrorCaption(const QString& Caption) {
    ErrorCaption() = Caption;
}

void TVellcrestApplication::ShowException(QWidget* Parent, const std::exception& Error) {
    TMessageBoxes::Show(Parent, QMessageBox::Critical, ErrorCaption(), QString::fromUtf8(Error.what()));
}

bool TVellcrestApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& error) {
        ShowException(activeWindow(), error);
    } catch (...) {
        TMessageBoxes::Show(activeWindow(), QMessageBox::Critical, ErrorCaption(),
                            QStringLiteral("Unknown error"));
    }
    // Reached only after an error box was shown; the event is reported as not handled.
    return false;
}
