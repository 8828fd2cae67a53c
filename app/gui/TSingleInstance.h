#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

// One copy of the program at a time. The first copy holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later copy finds the lock taken, asks the first copy to bring
// its window forward, and ends.
class TSingleInstance : public QObject {
public:
    // Folder: where the lock and the socket live (RuntimeFolder() for the program).
    explicit TSingleInstance(const QString& Folder);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    [[nodiscard]] static QString RuntimeFolder();

    // True when this is the first copy; it then listens for later copies and calls OnRaise for each.
    [[nodiscard]] bool Claim(std::function<void()> OnRaise);
    // A later copy: asks the first copy to raise its window. False when it could not be reached
    // (a first copy of an older kind, or one that is hanging); the caller ends either way.
    [[nodiscard]] bool AskFirstToRaise();

private:
    QString SocketName;
    QLockFile Lock;
    QLocalServer Server;
};
