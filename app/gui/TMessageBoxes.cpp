#include "TMessageBoxes.h"

#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

TMessageBoxes::TAnswerer& Answerer() {
    static TMessageBoxes::TAnswerer answerer;
    return answerer;
}

TMessageBoxes::TQuestionAnswerer& QuestionAnswerer() {
    static TMessageBoxes::TQuestionAnswerer answerer;
    return answerer;
}

} // namespace

void TMessageBoxes::SetAnswerer(TAnswerer NewAnswerer) {
    Answerer() = std::move(NewAnswerer);
}

void TMessageBoxes::Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                         const QString& Text) {
    if (Answerer()) {
        Answerer()(Icon, Caption, Text);
        return;
    }
    QMessageBox box(Icon, Caption, Text, QMessageBox::Ok, Parent);
    box.exec();
}

void TMessageBoxes::SetQuestionAnswerer(TQuestionAnswerer NewAnswerer) {
    QuestionAnswerer() = std::move(NewAnswerer);
}

int TMessageBoxes::Ask(QWidget* Parent, const QString& Caption, const QString& Text,
                       const QStringList& Buttons, int CancelIndex) {
    if (QuestionAnswerer())
        return QuestionAnswerer()(Text, Buttons);
    if (Answerer()) {
        Answerer()(QMessageBox::Question, Caption, Text);
        return CancelIndex;
    }
    QMessageBox box(QMessageBox::Question, Caption, Text, QMessageBox::NoButton, Parent);
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < Buttons.size(); ++i) {
        const auto role = i == CancelIndex ? QMessageBox::RejectRole
                          : i == 0         ? QMessageBox::AcceptRole
                                           : QMessageBox::DestructiveRole;
        buttons.push_back(box.addButton(Buttons[i], role));
    }
    if (CancelIndex >= 0 && CancelIndex < Buttons.size())
        box.setEscapeButton(buttons[static_cast<size_t>(CancelIndex)]);
    if (!buttons.empty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? CancelIndex : static_cast<int>(chosen - buttons.begin());
}
