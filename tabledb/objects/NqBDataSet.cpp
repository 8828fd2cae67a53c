/*
 * Guards for the dataset's open or closed state, and the setters they protect: both name setters
 * need the dataset closed, and SetDatabaseName also needs no attached database.
 */
#include "NqBDataSet.h"

#include "NqError.h"

void TNqBDataSet::CheckInactive() const {
    if (Active())
        throw ENqDBError("Cannot perform this operation on an open dataset");
}

void TNqBDataSet::CheckActive() const {
    if (!Active())
        throw ENqDBError("Cannot perform this operation on a closed dataset");
}

void TNqBDataSet::SetDatabaseName(const std::string& name) {
    CheckInactive();
    if (FAttached != nullptr)
        throw ENqDBError("Cannot perform this operation on an open database");
    // An unchanged name returns before DatabaseNameChanged, so the hook runs only on a real
    // change.
    if (name == FDatabaseName)
        return;
    FDatabaseName = name;
    DatabaseNameChanged();
}

void TNqBDataSet::SetSessionName(const std::string& name) {
    CheckInactive();
    FSessionName = name;
}
