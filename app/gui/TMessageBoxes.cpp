#include "TMessageBoxes.h"

namespace {

TMessageBoxes::TAnswerer& Answerer() {
    static TMessageBoxes::TAnswerer answerer;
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
