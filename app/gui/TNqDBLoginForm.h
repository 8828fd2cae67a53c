#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

// The database engine's password prompt, for a database file that needs a password nobody gave.
class TNqDBLoginForm : public QDialog {
    Q_OBJECT

public:
    TNqDBLoginForm(QWidget* Parent, const QString& DatabasePath);
    [[nodiscard]] QString Password() const;

    // Installs the prompt as the engine's answer; the typed password, or nothing when cancelled.
    static void Install();
    [[nodiscard]] static std::optional<std::string> Ask(const std::string& DatabasePath);

private:
    QLineEdit* DatabaseEdit;
    QLineEdit* PasswordEdit;
};
