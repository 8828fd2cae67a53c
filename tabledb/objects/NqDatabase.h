#pragma once

// One database file as a program sees it: its name in a session, its path, whether it is connected,
// the password for an encrypted file, and the tables of the file while connected.
//
// Connecting opens the file and keeps it open until the database is closed or, when KeepConnection is
// false, until the last dataset holding it closes. The password is forgotten at every disconnection,
// so SetPassword is needed again after each connection. Datasets attached to the database are closed
// when it disconnects; a database must outlive the datasets that name it through SetDatabase.

#include "NqDBFileIO.h"
#include "NqDBStream.h"
#include "NqIntervalTimer.h"
#include "NqSessionRef.h"
#include "NqTableIO.h"
#include "crypto/DataProcessAlgo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TNqEDataSet;
class TNqSession;

class TNqDatabase {
public:
    using TNotifyEvent = std::function<void(TNqDatabase&)>;

    // Joins session, or the default session when null.
    explicit TNqDatabase(TNqSession* session = nullptr);
    ~TNqDatabase();
    TNqDatabase(const TNqDatabase&) = delete;
    TNqDatabase& operator=(const TNqDatabase&) = delete;

    [[nodiscard]] const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& fileName);
    [[nodiscard]] const std::string& DatabaseName() const { return FDatabaseName; }
    // Fails with "Duplicate database name '%s'" when another database of the session has the name,
    // unless that one is temporary and unused, in which case it is freed.
    void SetDatabaseName(const std::string& name);
    [[nodiscard]] TNqDBMediumType MediumType() const { return FMediumType; }
    void SetMediumType(TNqDBMediumType medium);
    [[nodiscard]] bool Connected() const { return FFile != nullptr; }
    void SetConnected(bool connected);
    [[nodiscard]] bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool exclusive);
    [[nodiscard]] bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool keep) { FKeepConnection = keep; }
    [[nodiscard]] const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& name);
    [[nodiscard]] bool AutoFlush() const { return FAutoFlush; }
    void SetAutoFlush(bool autoFlush);
    [[nodiscard]] int AutoFlushInterval() const { return FAutoFlushInterval; }
    void SetAutoFlushInterval(int milliseconds);
    [[nodiscard]] bool IsTemporary() const { return FTemporary; }

    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TProgressEvent OnCompressProgress, OnUncompressProgress, OnEncryptProgress, OnDecryptProgress;
    TProgressEvent OnOperationProgress; // never raised

    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Stores the password; when connected, CanAccess tells whether the file accepts it.
    void SetPassword(const std::string& password);
    [[nodiscard]] bool CanAccess() const { return FCanAccess; }
    [[nodiscard]] bool PasswordSet() const { return FPasswordSet; }
    // Table names in directory order while connected; empty otherwise.
    [[nodiscard]] std::vector<std::string> GetTableNames() const;

    // The open file while connected, else null.
    [[nodiscard]] TNqDBFileIO* FileIO() { return FFile.get(); }
    // The table structure of that name (ignoring case) while connected, else null.
    [[nodiscard]] TNqTableIO* TableIO(const std::string& name);

private:
    friend class TNqSession;
    friend class TNqEDataSet;
    void Connect();
    void Disconnect();
    // The session SessionName names, found once and held (see TNqSessionRef); null when none.
    [[nodiscard]] TNqSession* Session() const;
    void CheckInactive() const;
    void FlushTick();
    void UpdateAutoFlush();
    void Attach(TNqEDataSet* dataSet);
    void Detach(TNqEDataSet* dataSet);
    void Link(TNqEDataSet* dataSet);
    void Unlink(TNqEDataSet* dataSet);
    // A dataset stops holding the database open; the last one disconnects it (and frees a temporary
    // one) unless KeepConnection. Nothing of this object may be used after the call.
    void Release();

    std::string FFileName;
    std::string FDatabaseName;
    TNqDBMediumType FMediumType = mtDisk;
    bool FExclusive = false;
    bool FKeepConnection = false;
    std::string FSessionName;
    mutable TNqSessionRef FSession;
    bool FAutoFlush = false;
    int FAutoFlushInterval = 60000;
    bool FTemporary = false;

    std::string FPassword;
    bool FPasswordSet = false;
    bool FCanAccess = false;
    std::unique_ptr<TNqDBFileIO> FFile;
    std::vector<std::unique_ptr<TNqTableIO>> FTables;
    std::vector<TNqEDataSet*> FAttached;
    std::vector<TNqEDataSet*> FLinked;
    int FReferences = 0;
    bool FDisconnecting = false;
    std::mutex FFlushMutex; // guards FFile between the program's thread and the flush timer
    TNqIntervalTimer FFlushTimer;
};
