#include "TNqDBLoginForm.h"

#include "NqHostHooks.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TNqDBLoginForm::TNqDBLoginForm(QWidget* Parent, const QString& DatabasePath) : QDialog(Parent) {
    setObjectName("TNqDBLoginForm");
    setWindowTitle(QStringLiteral("Database Login"));
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DatabaseEdit = new QLineEdit(DatabasePath, panel);
    DatabaseEdit->setObjectName("DatabaseEdit");
    DatabaseEdit->setReadOnly(true);
    PasswordEdit = new QLineEdit(panel);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout(panel);
    fields->addRow(QStringLiteral("Database:"), DatabaseEdit);
    fields->addRow(QStringLiteral("Password:"), PasswordEdit);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons);
    resize(281, 154);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    PasswordEdit->setFocus();
}

QString TNqDBLoginForm::Password() const {
    return PasswordEdit->text();
}

std::optional<std::string> TNqDBLoginForm::Ask(const std::string& DatabasePath) {
    TNqDBLoginForm form(QApplication::activeWindow(), QString::fromStdString(DatabasePath));
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Password().toStdString();
}

void TNqDBLoginForm::Install() {
    TNqHostHooks::SetLoginPrompt(&TNqDBLoginForm::Ask);
}
