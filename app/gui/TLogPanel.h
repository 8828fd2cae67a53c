#pragma once

#include <QDockWidget>
#include <QStringList>

class QPlainTextEdit;

// The operation log as the window shows it: a dockable panel with one line per chip operation and file
// action, newest at the bottom. Its text is the program's own, never translated; its title is set by the
// window from the View menu item that shows it.
class TLogPanel : public QDockWidget {
    Q_OBJECT

public:
    // Lines beyond this many go out at the top; the log file keeps them all.
    static constexpr int MaxLines = 5000;

    explicit TLogPanel(QWidget* Parent);

    void AddLine(const QString& Line);
    [[nodiscard]] QStringList Lines() const;

private:
    QPlainTextEdit* View = nullptr;
};
