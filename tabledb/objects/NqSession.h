#pragma once

// A named group of databases with lock settings. A database joins the session that its SessionName
// names; a table whose database name no database of its session has gets a temporary database, which
// the session owns and frees when the last table using it closes.
//
// Freeing a session disconnects its databases and frees the temporary ones; databases the program owns
// stay, and connecting them fails until a session of their name exists again.

#include "NqDBStream.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNqDatabase;

class TNqSession {
public:
    explicit TNqSession(const std::string& name = {});
    ~TNqSession();
    TNqSession(const TNqSession&) = delete;
    TNqSession& operator=(const TNqSession&) = delete;

    [[nodiscard]] static TNqSession& Default();

    [[nodiscard]] bool Active() const { return FActive; }
    // Fails with "Session name missing" when activated without a name.
    void SetActive(bool active);
    [[nodiscard]] bool AutoSessionName() const { return FAutoSessionName; }
    // Gives the session a name of its own that no other session has.
    void SetAutoSessionName(bool automatic);
    [[nodiscard]] bool KeepConnections() const { return FKeepConnections; }
    void SetKeepConnections(bool keep) { FKeepConnections = keep; }
    [[nodiscard]] const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& name);
    [[nodiscard]] bool SQLHourGlass() const { return FSQLHourGlass; }
    void SetSQLHourGlass(bool show) { FSQLHourGlass = show; }
    [[nodiscard]] int LockRetryCount() const { return FLockRetryCount; }
    void SetLockRetryCount(int count) { FLockRetryCount = count; }
    [[nodiscard]] int LockWaitTime() const { return FLockWaitTime; }
    void SetLockWaitTime(int milliseconds) { FLockWaitTime = milliseconds; }
    std::function<void(TNqSession&)> OnStartup;

    [[nodiscard]] const std::vector<TNqDatabase*>& Databases() const { return FDatabases; }
    // The database whose DatabaseName equals name, ignoring case; null when none.
    [[nodiscard]] TNqDatabase* FindDatabase(const std::string& name) const;

    // The database of that name, connected; a temporary one is made for a name no database has, and
    // freed again when connecting it fails.
    TNqDatabase& ConnectDatabase(const std::string& name, TNqDBMediumType medium);

private:
    friend class TNqDatabase;
    void Register(TNqDatabase* database);
    void Unregister(TNqDatabase* database);
    // The database a dataset names, created as a temporary one when there is none. created tells
    // whether it was made by this call.
    TNqDatabase& DatabaseFor(const std::string& name, TNqDBMediumType medium, bool& created);
    void FreeTemporary(TNqDatabase* database);

    bool FActive = false;
    bool FAutoSessionName = false;
    bool FKeepConnections = false;
    std::string FSessionName;
    bool FSQLHourGlass = true;
    int FLockRetryCount = 20;
    int FLockWaitTime = 100;
    std::vector<TNqDatabase*> FDatabases;
    std::vector<std::unique_ptr<TNqDatabase>> FTemporary;
};
