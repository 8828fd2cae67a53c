#pragma once

// The general dataset: its state, and the names of the database and session it reads from. Which
// database it is attached to while open is set by the layers above.

#include <string>

class TNqDatabase;

enum TNqDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TNqBDataSet {
public:
    TNqBDataSet() = default;
    virtual ~TNqBDataSet() = default;
    TNqBDataSet(const TNqBDataSet&) = delete;
    TNqBDataSet& operator=(const TNqBDataSet&) = delete;

    [[nodiscard]] TNqDataSetState State() const { return FState; }
    [[nodiscard]] bool Active() const { return FState != dsInactive; }

    [[nodiscard]] const std::string& DatabaseName() const { return FDatabaseName; }
    // Only while closed ("Cannot perform this operation on an open dataset").
    void SetDatabaseName(const std::string& name);
    [[nodiscard]] const std::string& SessionName() const { return FSessionName; }
    void SetSessionName(const std::string& name);
    // The database the dataset is attached to while open, else null.
    [[nodiscard]] TNqDatabase* AttachedDatabase() const { return FAttached; }

protected:
    void CheckInactive() const;
    void CheckActive() const;
    // Called when DatabaseName takes a different value.
    virtual void DatabaseNameChanged() {}

    TNqDataSetState FState = dsInactive;
    TNqDatabase* FAttached = nullptr;

private:
    std::string FDatabaseName;
    std::string FSessionName;
};
