#include "TQuestionBox.h"

#include <QMessageBox>

namespace {

TQuestionBox::TAnswerer& Answerer() {
    static TQuestionBox::TAnswerer answerer;
    return answerer;
}

} // namespace

void TQuestionBox::SetAnswerer(TAnswerer NewAnswerer) {
    Answerer() = std::move(NewAnswerer);
}

bool TQuestionBox::Ask(QWidget* Parent, const QString& Caption, const QString& Text) {
    if (Answerer())
        return Answerer()(Caption, Text);
    QMessageBox box(QMessageBox::Question, Caption, Text, QMessageBox::Yes | QMessageBox::No, Parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
