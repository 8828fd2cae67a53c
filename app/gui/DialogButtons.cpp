#include "DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* AcceptCancelButtons(QDialog& Dialog, const QString& AcceptCaption, const char* AcceptName) {
    auto* buttons = new QDialogButtonBox(&Dialog);
    buttons->setObjectName("Btns");
    auto* accept = buttons->addButton(AcceptCaption, QDialogButtonBox::AcceptRole);
    accept->setObjectName(QString::fromLatin1(AcceptName));
    accept->setDefault(true);
    auto* cancel = buttons->addButton(QString::fromUtf8("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("BtnCancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    return buttons;
}
