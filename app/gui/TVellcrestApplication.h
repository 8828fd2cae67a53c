#pragma once

#include <QApplication>

#include <exception>

// The application: shows any error that a command lets escape in one critical box, captioned with the
// program title, instead of ending the program.
class TVellcrestApplication : public QApplication {
public:
    TVellcrestApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;

    // The caption of the error box; the main window keeps it in step with its translated title.
    static void SetErrorCaption(const QString& Caption);
    // The standard error box: the error's text in a critical box captioned with the program title.
    static void ShowException(QWidget* Parent, const std::exception& Error);
};
