#pragma once

// A dataset over the rows of one database: opening (finding and connecting its database, checking the
// password), the visible rows and the cursor over them, the fields of the current row, filtering with
// a filter text and an OnFilterRecord handler, bookmarks and searching. What the rows are comes from
// the derived class (TNqTable).
//
// The visible rows are a copy of row entries; the records are read as the cursor reaches them. The
// dataset must be closed, or its database freed, before the database's session goes away.

#include "FilterOptions.h"
#include "NqBDataSet.h"
#include "NqDBStream.h"
#include "NqField.h"
#include "NqRowBuffer.h"
#include "NqSessionRef.h"
#include "NqTableDefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFilterParser;
class TNqDatabase;
class TNqBlobStream;
class TNqSession;
namespace nqdataset_detail {
class TRowFilterRecord;
}

// A row's bookmark: its record index.
using TNqBookmark = std::int32_t;

class TNqEDataSet : public TNqBDataSet {
public:
    using TDataSetEvent = std::function<void(TNqEDataSet&)>;
    using TFilterRecordEvent = std::function<bool(TNqEDataSet&)>;
    using TFilterProgressEvent = std::function<void(TNqEDataSet&, int percent)>;

    TNqEDataSet();
    ~TNqEDataSet() override;

    // Finds and connects the database, checks access (asking for a password through the login prompt
    // when none was set), opens the rows and moves to the first visible row.
    void Open();
    void Close();
    void SetActive(bool active);

    [[nodiscard]] TNqDBMediumType MediumType() const { return FMediumType; }
    void SetMediumType(TNqDBMediumType medium);
    [[nodiscard]] bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool automatic) { FAutoCalcFields = automatic; }
    [[nodiscard]] TNqDatabase* Database() const { return FDatabase; }
    // Takes the database's name and password; the dataset must be closed.
    void SetDatabase(TNqDatabase* database);
    // Finds the database of DatabaseName in its session (connecting it when needed) and gives it the
    // password.
    void SetPassword(const std::string& password);

    [[nodiscard]] const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& filter);
    [[nodiscard]] bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    [[nodiscard]] TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions options);

    void First();
    void Last();
    void Next();
    void Prior();
    [[nodiscard]] bool AtEnd() const;
    [[nodiscard]] bool AtStart() const;
    [[nodiscard]] int RecordCount() const;
    // 1-based position of the cursor; 0 without visible rows.
    [[nodiscard]] int RecNo() const;
    // Moves to the row at that 1-based position; a position outside the visible rows does nothing.
    void SetRecNo(int recNo);

    [[nodiscard]] int FieldCount() const { return static_cast<int>(FFields.size()); }
    [[nodiscard]] TNqField& Fields(int index);
    // "Field '%s' not found" when the dataset has no such field (names ignore case).
    [[nodiscard]] TNqField& FieldByName(const std::string& name);
    [[nodiscard]] TNqField* FindField(const std::string& name);
    [[nodiscard]] std::string FieldText(const std::string& name) { return FieldByName(name).AsString(); }
    [[nodiscard]] std::int32_t FieldInteger(const std::string& name) { return FieldByName(name).AsInteger(); }
    [[nodiscard]] std::string FieldText(int index) { return Fields(index).AsString(); }
    [[nodiscard]] std::int32_t FieldInteger(int index) { return Fields(index).AsInteger(); }

    // The current row's bookmark ("没有记录!" without a current row).
    [[nodiscard]] TNqBookmark Bookmark() const;
    [[nodiscard]] bool BookmarkValid(TNqBookmark bookmark) const;
    // Fails with "没有找到书签!" when the row is not among the visible rows.
    void GotoBookmark(TNqBookmark bookmark);

    // The first visible row, from the start (restart) or next to the current row, in the given direction,
    // that satisfies Filter and OnFilterRecord, also while Filtered is false. Moves there when found.
    bool FindMatching(bool restart, bool forward);
    bool FindFirst() { return FindMatching(true, true); }
    bool FindLast() { return FindMatching(true, false); }
    bool FindNext() { return FindMatching(false, true); }
    bool FindPrior() { return FindMatching(false, false); }

    // Recopies the rows, reapplies range and filter, and rereads the current row.
    virtual void Refresh();

    TDataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, BeforeRefresh,
        AfterRefresh, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TFilterProgressEvent OnFilterProgress;

protected:
    friend class TNqField;
    friend class TNqBlobStream;
    friend class TNqDatabase;
    friend class nqdataset_detail::TRowFilterRecord;

    // Loads the rows' source once the database is attached and accessible: creates the fields
    // (CreateFields) and leaves the unfiltered rows in FRows.
    virtual void OpenCursor(TNqDatabase& database) = 0;
    virtual void CloseCursor() = 0;
    // Steps between loading and filtering (a master-detail range).
    virtual void CursorOpened() {}
    // The rows before filtering: the current index's rows, narrowed by a range.
    [[nodiscard]] virtual TRowList UnfilteredRows() = 0;
    // Reads the record of entry into row without decoding its slots.
    virtual void ReadRowData(const TRowEntry& entry, TNqRowBuffer& row) = 0;
    virtual void DecodeRowField(TNqRowBuffer& row, int field) = 0;
    // Leaves editing before the cursor moves: posts changes or cancels.
    virtual void CheckBrowseMode() {}
    // The master's current row changed.
    virtual void MasterRowChanged() {}

    void CreateFields(const TNqFieldDefs& defs);
    // Reads the row at the cursor into the current row ("没有记录!" when the cursor is outside the rows).
    void ReadCurrentRow();
    // The visible rows made anew: unfiltered rows, then the filter when Filtered.
    void RebuildRows();
    // Puts the cursor before the first row and moves to the first row.
    void MoveToFirst();
    // Puts the cursor on a visible row, reads it, and tells details.
    void MoveCursorTo(std::size_t position);
    void ClearCursor();
    void NotifyDetails();
    [[nodiscard]] TNqRowBuffer& ActiveRow() { return *FActive; }
    [[nodiscard]] bool HasCurrentRow() const {
        return FCursor >= 0 && FCursor < static_cast<std::int64_t>(FRows.size());
    }
    // The entry's position among the visible rows, or -1.
    [[nodiscard]] std::int64_t VisiblePosition(TNqBookmark bookmark) const;
    // The master link: this dataset follows master's current row.
    void LinkMaster(TNqEDataSet* master);
    [[nodiscard]] TNqEDataSet* Master() const { return FMaster; }
    // Whether the row in row satisfies Filter (parsed) and OnFilterRecord.
    [[nodiscard]] bool RowMatches(TNqRowBuffer& row, TFilterParser* parser);

    TRowList FRows;
    std::int64_t FCursor = -1;
    bool FAtEnd = true;
    bool FAtStart = true;
    TNqRowBuffer FCurrent;
    TNqRowBuffer FEditRow;
    TNqRowBuffer FScratch;
    TNqRowBuffer* FActive = &FCurrent;
    bool FModified = false;
    TNqDBMediumType FMediumType = mtDisk;

private:
    // Field values of the active row for TNqField.
    [[nodiscard]] const std::uint8_t* FieldSlot(int field);
    [[nodiscard]] TBytes FieldBlob(int field);
    void SetFieldSlot(int field, TBytes slot);
    void SetFieldBlob(int field, TBytes content);
    void CheckEditing() const;

    // The session of SessionName, found once and held; "Invalid session name %s" when none.
    [[nodiscard]] TNqSession& Session();
    // The database of DatabaseName in the session, connected (a temporary one when no database has it).
    [[nodiscard]] TNqDatabase& ConnectedDatabase();
    void AttachDatabase();
    void CheckAccess(TNqDatabase& database);
    void ReleaseDatabase();
    void ApplyFilter(TRowList& rows);
    void FilterChanged(const std::string& oldFilter, TFilterOptions oldOptions);
    void DatabaseDisconnecting();
    void DatabaseFreed(TNqDatabase* database);
    void Move(int direction);

    bool FAutoCalcFields = true;
    TNqDatabase* FDatabase = nullptr;
    TNqSessionRef FSession;
    std::string FFilter;
    bool FFiltered = false;
    TFilterOptions FFilterOptions = 0;
    std::vector<std::unique_ptr<TNqField>> FFields;
    std::unique_ptr<nqdataset_detail::TRowFilterRecord> FFilterRecord;
    std::unique_ptr<TFilterParser> FFilterParser;
    TNqEDataSet* FMaster = nullptr;
    std::vector<TNqEDataSet*> FDetails;
};
