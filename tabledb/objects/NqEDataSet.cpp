// Opening and closing a dataset, its database and password, and its master-detail links.

#include "NqEDataSet.h"

#include "AsciiText.h"
#include "NqAnsiCodePage.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqHostHooks.h"
#include "NqRowFilterRecord.h"
#include "NqSession.h"
#include "NqSessionList.h"
#include "TFilterParser.h"

#include <algorithm>

// The filter record is built first and the parser keeps a reference to it; the class declares
// FFilterRecord before FFilterParser, which sets that order.
TNqEDataSet::TNqEDataSet()
    : FFilterRecord(std::make_unique<nqdataset_detail::TRowFilterRecord>(*this)),
      FFilterParser(std::make_unique<TFilterParser>(*FFilterRecord)) {}

TNqEDataSet::~TNqEDataSet() {
    // A derived class closes itself first; here only the links are undone.
    for (TNqEDataSet* detail : FDetails)
        detail->FMaster = nullptr;
    if (FMaster != nullptr)
        std::erase(FMaster->FDetails, this);
    // FDatabase is already null when the database was destroyed first, through DatabaseFreed.
    if (FDatabase != nullptr)
        FDatabase->Unlink(this);
}

void TNqEDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void TNqEDataSet::SetMediumType(TNqDBMediumType medium) {
    CheckInactive();
    FMediumType = medium;
}

TNqSession& TNqEDataSet::Session() {
    TNqSession* session = FSession.Get(SessionName());
    if (session == nullptr)
        throw ENqDBError("Invalid session name " + SessionName());
    return *session;
}

TNqDatabase& TNqEDataSet::ConnectedDatabase() {
    std::lock_guard lock(TNqSessionList::Instance().Lock());
    // The lock covers both finding the session and connecting the database in it.
    return Session().ConnectDatabase(DatabaseName(), FMediumType);
}

void TNqEDataSet::SetDatabase(TNqDatabase* database) {
    CheckInactive();
    if (FDatabase != nullptr)
        FDatabase->Unlink(this);
    FDatabase = nullptr;
    if (database == nullptr)
        return;
    SetDatabaseName(database->DatabaseName());
    // The session name is copied only when the database's session is not the default one;
    // otherwise the dataset keeps its own session name.
    TNqSession* session = TNqSessionList::Instance().FindSession(database->SessionName());
    if (session != &TNqSession::Default())
        SetSessionName(database->SessionName());
    FDatabase = database;
    database->Link(this);
    // A password already stored on the database is passed on, which connects that database through
    // ConnectedDatabase.
    if (database->PasswordSet())
        SetPassword(database->FPassword);
}

void TNqEDataSet::SetPassword(const std::string& password) {
    ConnectedDatabase().SetPassword(password);
}

void TNqEDataSet::AttachDatabase() {
    TNqDatabase& database = ConnectedDatabase();
    // Attach counts a reference before access is checked. On failure ReleaseDatabase drops it,
    // which can disconnect the database.
    database.Attach(this);
    FAttached = &database;
    try {
        CheckAccess(database);
    } catch (...) {
        ReleaseDatabase();
        throw;
    }
}

void TNqEDataSet::CheckAccess(TNqDatabase& database) {
    if (database.CanAccess())
        return;
    // A stored password that failed is tried once more; with none stored, the host is asked, and a
    // cancelled prompt aborts with ENqAbort.
    if (database.PasswordSet()) {
        // A copy is passed because SetPassword assigns FPassword from its argument.
        database.SetPassword(std::string(database.FPassword));
    } else {
        const std::string path = database.FileName().empty() ? database.DatabaseName() : database.FileName();
        const std::optional<std::string> answer = TNqHostHooks::AskPassword(path);
        if (!answer)
            throw ENqAbort();
        database.SetPassword(*answer);
    }
    if (!database.CanAccess())
        throw ENqDBError("数据库拒绝访问!");
}

void TNqEDataSet::ReleaseDatabase() {
    TNqDatabase* database = FAttached;
    // FAttached is cleared before Release, because Release may destroy a temporary database.
    FAttached = nullptr;
    if (database == nullptr)
        return;
    database->Detach(this);
    database->Release();
}

void TNqEDataSet::Open() {
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    // AttachDatabase cleans up after itself when it throws, so only the steps after it need
    // undoing here.
    AttachDatabase();
    try {
        OpenCursor(*FAttached);
        FState = dsBrowse;
        ClearCursor();
        CursorOpened();
        FRows = UnfilteredRows();
    } catch (...) {
        // The state goes back to inactive, and the cursor, rows, fields and database reference are
        // undone in turn. A CloseCursor error is swallowed so the original exception is the one
        // rethrown.
        FState = dsInactive;
        try {
            CloseCursor();
        } catch (...) {
        }
        FRows.clear();
        FFields.clear();
        ReleaseDatabase();
        throw;
    }
    // A filter that fails leaves the dataset open without it.
    if (FFiltered) {
        try {
            ApplyFilter(FRows);
        } catch (...) {
            // The dataset stays open and positioned before the filter error is rethrown; AfterOpen
            // is not raised in that case.
            MoveToFirst();
            NotifyDetails();
            throw;
        }
    }
    MoveToFirst();
    if (AfterOpen)
        AfterOpen(*this);
    NotifyDetails();
}

void TNqEDataSet::Close() {
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // State turns inactive before CloseCursor, so Active is already false during the teardown.
    FState = dsInactive;
    FModified = false;
    try {
        CloseCursor();
    } catch (...) {
        // Closing drops the rows whatever the table structure says.
    }
    FRows.clear();
    FCurrent.Clear();
    FEditRow.Clear();
    FScratch.Clear();
    // FActive points back at FCurrent, so no editing buffer stays active after closing.
    FActive = &FCurrent;
    FCursor = -1;
    FAtEnd = FAtStart = true;
    FFields.clear();
    ReleaseDatabase();
    if (AfterClose)
        AfterClose(*this);
    // Details are notified after the close as well; NotifyDetails skips the inactive ones.
    NotifyDetails();
}

void TNqEDataSet::DatabaseDisconnecting() {
    Close();
}

void TNqEDataSet::DatabaseFreed(TNqDatabase* database) {
    if (FDatabase == database)
        FDatabase = nullptr;
}

void TNqEDataSet::LinkMaster(TNqEDataSet* master) {
    // The loop walks up from the new master and fails on reaching this dataset. For example,
    // making B the master of A fails when A is already B's master.
    for (TNqEDataSet* source = master; source != nullptr; source = source->FMaster)
        if (source == this)
            throw ENqDBError("Circular datalinks are not allowed");
    if (FMaster != nullptr)
        std::erase(FMaster->FDetails, this);
    FMaster = master;
    if (master != nullptr)
        master->FDetails.push_back(this);
}

void TNqEDataSet::NotifyDetails() {
    // A copy of the detail list is walked, and inactive details are skipped.
    for (TNqEDataSet* detail : std::vector<TNqEDataSet*>(FDetails))
        if (detail->Active())
            detail->MasterRowChanged();
}

void TNqEDataSet::CreateFields(const TNqFieldDefs& defs) {
    FFields.clear();
    for (std::size_t i = 0; i < defs.size(); ++i)
        FFields.push_back(std::make_unique<TNqField>(*this, defs[i], static_cast<int>(i)));
}

TNqField& TNqEDataSet::Fields(int index) {
    // Valid indexes run from 0 to FieldCount() - 1.
    if (index < 0 || index >= FieldCount())
        throw ENqDBError("Field index " + std::to_string(index) + " out of range");
    return *FFields[static_cast<std::size_t>(index)];
}

namespace {

// Field names are nearly always ASCII; those compare without decoding.
bool IsAsciiText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool SameFieldName(std::string_view a, std::string_view b) {
    // If either name has a byte of 0x80 or more, the code-page comparison is used.
    if (!IsAsciiText(a) || !IsAsciiText(b))
        return SameTextIgnoringCase(a, b);
    return ascii::SameText(a, b);
}

} // namespace

TNqField* TNqEDataSet::FindField(const std::string& name) {
    // The first field whose name matches wins, so a later field with the same name is not
    // reachable by name.
    for (const auto& field : FFields)
        if (SameFieldName(field->FieldName(), name))
            return field.get();
    return nullptr;
}

TNqField& TNqEDataSet::FieldByName(const std::string& name) {
    TNqField* field = FindField(name);
    if (field == nullptr)
        throw ENqDBError("Field '" + name + "' not found");
    return *field;
}
