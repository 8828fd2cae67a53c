/*
 * Sessions register in the process-wide session list and take its lock for every change, which
 * keeps session names unique regardless of case. Each session tracks its attached databases and
 * owns the temporary ones in FTemporary. ConnectDatabase finds or makes a database and opens it,
 * and frees a temporary database it just made if opening fails.
 */
#include "NqSession.h"

#include "NqAnsiCodePage.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqSessionList.h"

#include <algorithm>

TNqSession::TNqSession(const std::string& name) {
    auto& list = TNqSessionList::Instance();
    std::lock_guard lock(list.Lock());
    // The default session is made first, so that it owns the name "Default".
    if (!SameTextIgnoringCase(name, "Default"))
        (void)list.DefaultSession();
    SetSessionName(name);
    list.Add(this);
}

TNqSession::~TNqSession() {
    auto& list = TNqSessionList::Instance();
    std::lock_guard lock(list.Lock());
    // Loops over a copy of FDatabases, so entries removed from it while databases close do not
    // disturb the loop.
    for (TNqDatabase* database : std::vector<TNqDatabase*>(FDatabases))
        database->Close();
    FTemporary.clear();
    FDatabases.clear();
    list.Remove(this);
}

TNqSession& TNqSession::Default() {
    return TNqSessionList::Instance().DefaultSession();
}

void TNqSession::SetActive(bool active) {
    auto& list = TNqSessionList::Instance();
    std::lock_guard lock(list.Lock());
    if (active == FActive)
        return;
    if (active) {
        if (FSessionName.empty())
            throw ENqDBError("Session name missing");
        FActive = true;
        if (OnStartup)
            OnStartup(*this);
    } else {
        for (TNqDatabase* database : std::vector<TNqDatabase*>(FDatabases))
            database->Close();
        FActive = false;
    }
}

void TNqSession::SetSessionName(const std::string& name) {
    auto& list = TNqSessionList::Instance();
    std::lock_guard lock(list.Lock());
    // A name that is equal ignoring case and has the same length returns early, so changing
    // "Sales" to "SALES" changes nothing.
    if (SameTextIgnoringCase(name, FSessionName) && name.size() == FSessionName.size())
        return;
    if (FActive)
        throw ENqDBError("Cannot perform this operation on an active session");
    // Empty names skip the duplicate check, so several sessions may be unnamed. Otherwise "sales"
    // clashes with another session's "Sales".
    if (!name.empty())
        for (TNqSession* other : list.FSessions)
            if (other != this && SameTextIgnoringCase(other->FSessionName, name))
                throw ENqDBError("Duplicate session name '" + name + "'");
    FSessionName = name;
    // Databases carry the session name, so they still name this session after a rename.
    for (TNqDatabase* database : FDatabases)
        database->FSessionName = name;
    list.Changed();
}

void TNqSession::SetAutoSessionName(bool automatic) {
    FAutoSessionName = automatic;
    if (!automatic)
        return;
    auto& list = TNqSessionList::Instance();
    std::lock_guard lock(list.Lock());
    // Takes the first free name: if another session holds Session1 and Session2 is free, this
    // session becomes Session2. A name this session already has counts as free.
    for (int n = 1;; ++n) {
        const std::string name = "Session" + std::to_string(n);
        if (list.FindSession(name) == nullptr || list.FindSession(name) == this) {
            SetSessionName(name);
            return;
        }
    }
}

TNqDatabase* TNqSession::FindDatabase(const std::string& name) const {
    for (TNqDatabase* database : FDatabases)
        if (SameTextIgnoringCase(database->DatabaseName(), name))
            return database;
    return nullptr;
}

void TNqSession::Register(TNqDatabase* database) {
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    if (std::find(FDatabases.begin(), FDatabases.end(), database) == FDatabases.end())
        FDatabases.push_back(database);
}

void TNqSession::Unregister(TNqDatabase* database) {
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    std::erase(FDatabases, database);
}

TNqDatabase& TNqSession::DatabaseFor(const std::string& name, TNqDBMediumType medium, bool& created) {
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    created = false;
    if (TNqDatabase* database = FindDatabase(name))
        return *database;
    // A temporary database takes the session's KeepConnections setting and stays owned by
    // FTemporary; the caller gets a reference into it.
    auto temporary = std::make_unique<TNqDatabase>(this);
    temporary->FTemporary = true;
    temporary->SetDatabaseName(name);
    temporary->SetMediumType(medium);
    temporary->SetKeepConnection(FKeepConnections);
    FTemporary.push_back(std::move(temporary));
    created = true;
    return *FTemporary.back();
}

void TNqSession::FreeTemporary(TNqDatabase* database) {
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    const auto at = std::find_if(FTemporary.begin(), FTemporary.end(),
                                 [database](const auto& owned) { return owned.get() == database; });
    if (at == FTemporary.end())
        return;
    // The database is taken out of FTemporary before its destructor runs, so the list no longer
    // holds it while it is destroyed.
    std::unique_ptr<TNqDatabase> doomed = std::move(*at);
    FTemporary.erase(at);
    doomed.reset();
}

TNqDatabase& TNqSession::ConnectDatabase(const std::string& name, TNqDBMediumType medium) {
    if (name.empty())
        throw ENqDBError("Database name missing");
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    bool created = false;
    TNqDatabase& database = DatabaseFor(name, medium, created);
    try {
        database.Open();
    } catch (...) {
        // Only a temporary database made by this call is freed; an existing database stays after a
        // failed open.
        if (created)
            FreeTemporary(&database);
        throw;
    }
    return database;
}
