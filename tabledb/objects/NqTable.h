#pragma once

// A cursor over one table of a database file: opened by TableName, ordered by an index (IndexName, or
// the primary index, or record order), narrowed by a master-detail range and a filter, and edited
// row by row (Edit, Insert, Append, Post, Cancel, Delete) with the visible rows following each change.
//
// Typical reading use:
//   table.SetDatabase(&database);            // database has DatabaseName and the password set
//   table.Close(); table.SetPassword(password); table.SetTableName("ChipList");
//   table.SetFiltered(false); table.SetFilter("ID=5"); table.SetFiltered(true); table.Open();
//   while (!table.AtEnd()) { use(table.FieldText("ChipName")); table.Next(); }

#include "NqEDataSet.h"
#include "NqTableIO.h"
#include "NqValue.h"

#include <functional>
#include <string>
#include <vector>

struct TNqFieldDefInfo {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0; // characters of a string field
};

struct TNqIndexDefInfo {
    std::string Name;
    std::string Fields;       // key field names, comma-separated, most significant first
    std::uint8_t Options = 0; // TNqIndexOption bits
};

// LocateRow options.
enum TNqLocateOption : unsigned {
    loCaseInsensitive = 1,
    loPartialKey = 2,
};

// What to do after an editing error.
enum TNqDataAction { daFail, daAbort, daRetry };

class TNqTable : public TNqEDataSet {
public:
    using TErrorEvent = std::function<TNqDataAction(TNqTable&, const std::exception&)>;

    TNqTable() = default;
    ~TNqTable() override;

    [[nodiscard]] const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& name);
    [[nodiscard]] const std::string& IndexName() const { return FIndexName; }
    // On an open table: selects the index (falling back to the primary index or record order) and
    // moves to the first row.
    void SetIndexName(const std::string& name);
    // Ignore the indexes and show the rows in record order (only while closed). Not part of the
    // program's queries; for tools that list a file as it was written.
    [[nodiscard]] bool RecordOrder() const { return FRecordOrder; }
    void SetRecordOrder(bool recordOrder);
    [[nodiscard]] bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Field names of the master, separated by ';', matched with the leading fields of the current index.
    [[nodiscard]] const std::string& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string& fields);
    [[nodiscard]] TNqEDataSet* MasterSource() const { return Master(); }
    // Fails with "Circular datalinks are not allowed" when the source leads back to this table.
    void SetMasterSource(TNqEDataSet* master);
    [[nodiscard]] const std::vector<TNqFieldDefInfo>& FieldDefs() const { return FFieldDefInfo; }
    [[nodiscard]] const std::vector<TNqIndexDefInfo>& IndexDefs() const { return FIndexDefInfo; }
    // Position of the current index in IndexDefs, -1 for record order.
    [[nodiscard]] int CurrentIndex() const { return FIndex; }
    [[nodiscard]] bool RangeApplied() const { return FRangeApplied; }

    // The first visible row whose key fields (names separated by ';') equal the values. Uses an index
    // with exactly these key fields when there is one, else scans the visible rows. Moves there when
    // found.
    bool LocateRow(const std::string& keyFields, const std::vector<TNqValue>& keyValues,
                   unsigned options = 0);
    // As LocateRow without moving; the result fields (names separated by ';') of the row found, or an
    // empty list.
    [[nodiscard]] std::vector<TNqValue> LookupRow(const std::string& keyFields,
                                                  const std::vector<TNqValue>& keyValues,
                                                  const std::string& resultFields);

    [[nodiscard]] bool CanModify() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    [[nodiscard]] bool Modified() const { return FModified; }

    TDataSetEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel,
        AfterCancel, BeforeDelete, AfterDelete, OnNewRecord;
    TErrorEvent OnDeleteError, OnEditError, OnPostError;

protected:
    void OpenCursor(TNqDatabase& database) override;
    void CloseCursor() override;
    [[nodiscard]] TRowList UnfilteredRows() override;
    void ReadRowData(const TRowEntry& entry, TNqRowBuffer& row) override;
    void DecodeRowField(TNqRowBuffer& row, int field) override;
    void CheckBrowseMode() override;
    void MasterRowChanged() override;
    void DatabaseNameChanged() override;

private:
    void SelectIndex();
    // The visible rows made anew from the current index, range and filter; the first row current.
    void ShowRowsAgain();
    [[nodiscard]] std::vector<int> FieldList(const std::string& names);
    // A complete set of field values for key searches: the given fields set, the others zero.
    [[nodiscard]] std::vector<TBytes> KeyValues(const std::vector<int>& fields,
                                                const std::vector<TNqValue>& values);
    [[nodiscard]] std::int64_t FindRow(const std::vector<int>& fields, const std::vector<TNqValue>& values,
                                       unsigned options);
    [[nodiscard]] bool RowEquals(const TRowEntry& entry, const std::vector<int>& fields,
                                 const std::vector<TBytes>& key, unsigned options);
    [[nodiscard]] TNqRowBuffer NewRow();
    [[nodiscard]] TNqFieldBuffers RowFieldBuffers(TNqRowBuffer& row);
    [[nodiscard]] std::vector<TBytes> RowValues(TNqRowBuffer& row);
    [[nodiscard]] std::size_t RowListPosition(std::int32_t recordIndex) const;
    void PlaceRow(const TRowEntry& entry, const std::vector<TBytes>& values, bool isNew);
    void CheckModifiable() const;
    template <typename Operation>
    void WithErrorEvent(const TErrorEvent& handler, Operation operation);

    std::string FTableName;
    std::string FIndexName;
    bool FReadOnly = false;
    bool FRecordOrder = false;
    std::string FMasterFields;
    TNqTableIO* FTableIO = nullptr;
    int FIndex = -1;
    bool FRangeApplied = false;
    std::vector<TNqFieldDefInfo> FFieldDefInfo;
    std::vector<TNqIndexDefInfo> FIndexDefInfo;
};
