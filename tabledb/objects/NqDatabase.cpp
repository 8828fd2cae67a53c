/*
 * Runs one database's life in its session: it registers on construction and allows name and
 * setting changes only while disconnected. Connecting opens the file, checks a password and loads
 * the table structures, and disconnecting closes attached datasets first. A timer flushes the file
 * at intervals. Each Attach by an opening dataset counts a reference, and Release drops one. At
 * zero, Release disconnects, or frees a temporary database, unless KeepConnection holds it. FFile
 * doubles as the connected flag and is swapped only under FFlushMutex, because the flush timer's
 * callback reads it.
 */
#include "NqDatabase.h"

#include "NqAnsiCodePage.h"
#include "NqEDataSet.h"
#include "NqError.h"
#include "NqSession.h"
#include "NqSessionList.h"

#include <algorithm>

namespace {

constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";

} // namespace

TNqDatabase::TNqDatabase(TNqSession* session) {
    TNqSession& owner = session ? *session : TNqSession::Default();
    FSessionName = owner.SessionName();
    owner.Register(this);
}

TNqDatabase::~TNqDatabase() {
    // The timer stops before Close, so no flush tick runs while the file is being released.
    FFlushTimer.Stop();
    try {
        Close();
    } catch (...) {
        // The file is closed by the members' destructors anyway.
    }
    // Each linked dataset drops its FDatabase pointer to this object, so none keeps a dangling
    // one.
    for (TNqEDataSet* dataSet : std::vector<TNqEDataSet*>(FLinked))
        dataSet->DatabaseFreed(this);
    if (TNqSession* session = Session())
        session->Unregister(this);
}

TNqSession* TNqDatabase::Session() const {
    // An empty session name means the session named "Default".
    return FSession.Get(FSessionName.empty() ? "Default" : FSessionName);
}

void TNqDatabase::CheckInactive() const {
    if (Connected())
        throw ENqDBError(kOpenDatabase);
}

void TNqDatabase::SetFileName(const std::string& fileName) {
    CheckInactive();
    FFileName = fileName;
}

void TNqDatabase::SetExclusive(bool exclusive) {
    CheckInactive();
    FExclusive = exclusive;
}

void TNqDatabase::SetDatabaseName(const std::string& name) {
    CheckInactive();
    if (name == FDatabaseName)
        return;
    // The session-list lock is held across the duplicate check and the assignment.
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    if (TNqSession* session = Session(); session && !name.empty()) {
        // A copy of the session's list is walked, because FreeTemporary destroys a database, which
        // unregisters it from the session.
        for (TNqDatabase* other : std::vector<TNqDatabase*>(session->Databases())) {
            if (other == this || !SameTextIgnoringCase(other->FDatabaseName, name))
                continue;
            // Names compare ignoring case, so "Sales" clashes with "SALES". A clashing database
            // that is temporary, unreferenced and has no attached datasets is freed; any other
            // clash fails.
            if (other->FTemporary && other->FReferences == 0 && other->FAttached.empty()) {
                session->FreeTemporary(other);
                continue;
            }
            throw ENqDBError("Duplicate database name '" + name + "'");
        }
    }
    FDatabaseName = name;
}

void TNqDatabase::SetSessionName(const std::string& name) {
    CheckInactive();
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    // Registration moves from the old session to the new one, and either step is skipped when that
    // session lookup is null.
    if (TNqSession* old = Session())
        old->Unregister(this);
    FSessionName = name;
    if (TNqSession* session = Session())
        session->Register(this);
}

void TNqDatabase::SetMediumType(TNqDBMediumType medium) {
    FMediumType = medium;
    // Attached datasets take the new medium type too, even while connected.
    for (TNqEDataSet* dataSet : FAttached)
        dataSet->FMediumType = medium;
}

void TNqDatabase::SetConnected(bool connected) {
    if (connected && !Connected())
        Connect();
    else if (!connected && Connected())
        Disconnect();
}

void TNqDatabase::Connect() {
    if (BeforeConnect)
        BeforeConnect(*this);
    // Only a temporary database may connect without a name.
    if (FDatabaseName.empty() && !FTemporary)
        throw ENqDBError("Database name missing");
    TNqSession* session = nullptr;
    {
        std::lock_guard lock(TNqSessionList::Instance().Lock());
        session = Session();
        if (session == nullptr)
            throw ENqDBError("Invalid session name " + FSessionName);
        session->Register(this);
        // The session gets this database and is made active before the file is opened.
        session->SetActive(true);
    }

    auto file = std::make_unique<TNqDBFileIO>();
    file->SetLockSettings(session->LockRetryCount(), session->LockWaitTime());
    // forward captures each event by reference, so handlers set on the database after connecting
    // still reach the file's callbacks; an empty handler is skipped.
    auto forward = [](TProgressEvent& event) {
        return [&event](int percent) {
            if (event)
                event(percent);
        };
    };
    file->OnCompressProgress = forward(OnCompressProgress);
    file->OnUncompressProgress = forward(OnUncompressProgress);
    file->OnEncryptProgress = forward(OnEncryptProgress);
    file->OnDecryptProgress = forward(OnDecryptProgress);
    // The file path falls back to the database name when FileName is empty.
    file->OpenFile(FFileName.empty() ? FDatabaseName : FFileName, FMediumType, FExclusive);

    // An unencrypted file is accessible at once; an encrypted one only after a stored password
    // checks out.
    bool canAccess = !file->Options().Encrypted;
    if (!canAccess && FPasswordSet)
        canAccess = file->CheckPassword(FPassword);
    // Tables are built before FFile is set, so a throw up to here destroys the local file and
    // leaves the database disconnected.
    std::vector<std::unique_ptr<TNqTableIO>> tables;
    for (const std::string& name : file->GetTableNames())
        tables.push_back(std::make_unique<TNqTableIO>(*file, name));

    {
        std::lock_guard lock(FFlushMutex);
        FFile = std::move(file);
    }
    FTables = std::move(tables);
    FCanAccess = canAccess;
    // References restart at zero; each dataset that attaches counts one.
    FReferences = 0;
    UpdateAutoFlush();
    if (AfterConnect)
        AfterConnect(*this);
}

void TNqDatabase::Disconnect() {
    // Closing attached datasets calls Release, which returns early while this flag is set instead
    // of disconnecting again.
    if (FDisconnecting)
        return;
    FDisconnecting = true;
    try {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
    } catch (...) {
        // If BeforeDisconnect throws, the flag is reset and the database stays connected.
        FDisconnecting = false;
        throw;
    }
    // The datasets go first (last attached first), so that none holds a table of a closed file.
    while (!FAttached.empty()) {
        TNqEDataSet* dataSet = FAttached.back();
        try {
            dataSet->DatabaseDisconnecting();
        } catch (...) {
            // A dataset that cannot close cleanly is detached anyway.
        }
        // A dataset's Close already detaches it through ReleaseDatabase. This Detach makes the
        // loop end even when that close failed.
        Detach(dataSet);
    }
    FFlushTimer.Stop();
    // Tables go before the file they were built on.
    FTables.clear();
    {
        std::lock_guard lock(FFlushMutex);
        FFile.reset();
    }
    FReferences = 0;
    FCanAccess = false;
    FPassword.clear();
    FPasswordSet = false;
    FDisconnecting = false;
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

void TNqDatabase::SetPassword(const std::string& password) {
    FPassword = password;
    FPasswordSet = true;
    // While connected, the file checks the password at once, so a wrong one turns CanAccess false
    // even if it was true.
    if (Connected())
        FCanAccess = FFile->CheckPassword(password);
}

std::vector<std::string> TNqDatabase::GetTableNames() const {
    std::vector<std::string> names;
    for (const auto& table : FTables)
        names.push_back(table->Name());
    return names;
}

TNqTableIO* TNqDatabase::TableIO(const std::string& name) {
    for (const auto& table : FTables)
        if (SameTextIgnoringCase(table->Name(), name))
            return table.get();
    return nullptr;
}

void TNqDatabase::SetAutoFlush(bool autoFlush) {
    FAutoFlush = autoFlush;
    UpdateAutoFlush();
}

void TNqDatabase::SetAutoFlushInterval(int milliseconds) {
    FAutoFlushInterval = milliseconds;
    // A new interval restarts the timer only when it is already running.
    if (FFlushTimer.IsRunning())
        UpdateAutoFlush();
}

void TNqDatabase::UpdateAutoFlush() {
    // The timer runs only while AutoFlush is on and the file is open. Connect and SetAutoFlush
    // both call this.
    if (FAutoFlush && Connected())
        FFlushTimer.Start(std::chrono::milliseconds(FAutoFlushInterval), [this] { FlushTick(); });
    else
        FFlushTimer.Stop();
}

void TNqDatabase::FlushTick() {
    std::lock_guard lock(FFlushMutex);
    // The file may be replaced or gone between ticks, so it is tested under the same lock Connect
    // and Disconnect use to swap it.
    if (FFile && FFile->IsOpen() && !FFile->IsFlushed()) {
        try {
            FFile->FlushFile();
        } catch (const std::exception&) {
            // Tried again at the next tick; the file stays marked unflushed.
        }
    }
}

void TNqDatabase::Attach(TNqEDataSet* dataSet) {
    // A dataset is listed once, but every Attach adds a reference, so references pair with Release
    // calls, not with list entries.
    if (std::find(FAttached.begin(), FAttached.end(), dataSet) == FAttached.end())
        FAttached.push_back(dataSet);
    ++FReferences;
}

void TNqDatabase::Detach(TNqEDataSet* dataSet) {
    std::erase(FAttached, dataSet);
}

void TNqDatabase::Release() {
    // The count never goes below zero, and with KeepConnection the database stays connected at
    // zero references.
    if (FReferences > 0)
        --FReferences;
    if (FReferences > 0 || FKeepConnection || FDisconnecting)
        return;
    if (FTemporary) {
        // After FreeTemporary this object no longer exists, so only the return follows.
        if (TNqSession* session = Session())
            session->FreeTemporary(this); // destroys this object, disconnecting it
        return;
    }
    Disconnect();
}

void TNqDatabase::Link(TNqEDataSet* dataSet) {
    if (std::find(FLinked.begin(), FLinked.end(), dataSet) == FLinked.end())
        FLinked.push_back(dataSet);
}

void TNqDatabase::Unlink(TNqEDataSet* dataSet) {
    std::erase(FLinked, dataSet);
}
