#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// The program's message boxes: modal, an OK button, the error, warning or information icon, captioned
// with the current translation of the program title.
//
// Tests set an answerer so that no box ever blocks: it receives what would have been shown and the
// box is not opened.
class TMessageBoxes {
public:
    using TAnswerer =
        std::function<void(QMessageBox::Icon Icon, const QString& Caption, const QString& Text)>;

    static void SetAnswerer(TAnswerer Answerer);
    static void Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text);
};
