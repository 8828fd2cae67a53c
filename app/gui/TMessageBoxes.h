#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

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

    // A question with buttons captioned in the user's language; the answer is the index of the chosen
    // button, CancelIndex when the box is closed with Esc or its close box.
    using TQuestionAnswerer = std::function<int(const QString& Text, const QStringList& Buttons)>;
    static void SetQuestionAnswerer(TQuestionAnswerer Answerer);
    // Without a question answerer but with an answerer, the question goes to the answerer and is
    // taken as cancelled, so a test never waits for a box nobody sees.
    static int Ask(QWidget* Parent, const QString& Caption, const QString& Text, const QStringList& Buttons,
                   int CancelIndex);
};
