#pragma once

#include <QString>

#include <functional>

class QWidget;

// A yes/no question in a modal box with the question icon, captioned with the program title.
//
// Tests set an answerer so that no box ever blocks: it receives the question and gives the answer.
class TQuestionBox {
public:
    using TAnswerer = std::function<bool(const QString& Caption, const QString& Text)>;

    static void SetAnswerer(TAnswerer Answerer);
    // True when the user answered yes.
    [[nodiscard]] static bool Ask(QWidget* Parent, const QString& Caption, const QString& Text);
};
