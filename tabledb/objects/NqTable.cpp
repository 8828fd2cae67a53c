// Opening a table: its structure, fields, index definitions, the current index and the range.

#include "NqTable.h"

#include "NqAnsiCodePage.h"
#include "NqDatabase.h"
#include "NqError.h"

namespace {

// Splits on ';', trims leading and trailing spaces and drops empty parts, so " A; ;B " gives {"A",
// "B"} and an empty string gives no names. The loop runs while start <= size so the text after the
// last ';' is still taken; find's npos is clamped to size.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t end = std::min(names.find(';', start), names.size());
        std::string part = names.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (!part.empty())
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

} // namespace

// A destructor must not throw, so any failure of Close is swallowed here.
TNqTable::~TNqTable() {
    try {
        Close();
    } catch (...) {
        // Closing while being freed reports nothing.
    }
}

void TNqTable::SetTableName(const std::string& name) {
    CheckInactive();
    FTableName = name;
}

void TNqTable::SetRecordOrder(bool recordOrder) {
    CheckInactive();
    FRecordOrder = recordOrder;
}

void TNqTable::SetReadOnly(bool readOnly) {
    CheckInactive();
    FReadOnly = readOnly;
}

// A table or index name belongs to the old database, so both are cleared when the database name
// changes.
void TNqTable::DatabaseNameChanged() {
    FTableName.clear();
    FIndexName.clear();
}

// FTableIO is set only after OpenTable succeeds, so a failed open leaves no table attached. The
// definition lists are rebuilt from the file on each open; Size is kept only for string fields and
// is 0 otherwise.
void TNqTable::OpenCursor(TNqDatabase& database) {
    TNqTableIO* table = database.TableIO(FTableName);
    if (table == nullptr)
        throw ENqDBError("没有找到数据表:'" + FTableName + "'");
    table->OpenTable();
    FTableIO = table;
    CreateFields(table->FieldDefs());
    FFieldDefInfo.clear();
    for (const auto& def : table->FieldDefs())
        FFieldDefInfo.push_back(
            {def.Name, def.FieldType, IsStringFieldType(def.FieldType) ? def.FieldSize : 0});
    FIndexDefInfo.clear();
    for (const auto& def : table->IndexDefs()) {
        std::string fields;
        // Index fields are stored as field positions; they are turned into names joined by ',',
        // e.g. positions {2,0} become "Name,ID".
        for (int field : def.Fields)
            fields += (fields.empty() ? "" : ",") + table->FieldDefs()[field].Name;
        FIndexDefInfo.push_back({def.Name, fields, def.Options});
    }
    // Runs last because it reads FTableIO's index definitions.
    SelectIndex();
}

// The state is cleared before CloseTable, so the cursor is detached even if closing the file
// throws.
void TNqTable::CloseCursor() {
    TNqTableIO* table = FTableIO;
    FTableIO = nullptr;
    FIndex = -1;
    FRangeApplied = false;
    if (table != nullptr)
        table->CloseTable();
}

// Choice order: record order gives -1; else the first index whose name equals IndexName ignoring
// case; else the first primary index; else -1. An IndexName with no such index falls back
// silently.
void TNqTable::SelectIndex() {
    FIndex = -1;
    if (FRecordOrder)
        return;
    const auto& defs = FTableIO->IndexDefs();
    if (!FIndexName.empty())
        for (std::size_t k = 0; k < defs.size() && FIndex < 0; ++k)
            if (SameTextIgnoringCase(defs[k].Name, FIndexName))
                FIndex = static_cast<int>(k);
    for (std::size_t k = 0; k < defs.size() && FIndex < 0; ++k)
        if (defs[k].Options & tiPrimary)
            FIndex = static_cast<int>(k);
}

void TNqTable::SetIndexName(const std::string& name) {
    if (!Active()) {
        FIndexName = name;
        return;
    }
    // A pending edit or insert is posted or cancelled before the order changes under it.
    CheckBrowseMode();
    FIndexName = name;
    SelectIndex();
    ShowRowsAgain();
}

void TNqTable::SetMasterFields(const std::string& fields) {
    FMasterFields = fields;
    if (Active())
        MasterRowChanged();
}

void TNqTable::SetMasterSource(TNqEDataSet* master) {
    LinkMaster(master);
    if (Active())
        MasterRowChanged();
}

void TNqTable::MasterRowChanged() {
    if (!Active())
        return;
    CheckBrowseMode();
    ShowRowsAgain();
}

// If rebuilding fails, the cursor is still moved to the first row before the error goes on;
// details are notified only on success.
void TNqTable::ShowRowsAgain() {
    try {
        RebuildRows();
    } catch (...) {
        MoveToFirst();
        throw;
    }
    MoveToFirst();
    NotifyDetails();
}

TRowList TNqTable::UnfilteredRows() {
    // List 0 is record order and list k+1 is index k, so FIndex -1 selects record order.
    TRowList rows = FTableIO->RowList(FIndex + 1);
    FRangeApplied = false;
    TNqEDataSet* master = Master();
    const std::vector<std::string> masterFields = SplitNames(FMasterFields);
    // A range needs a master, at least one master field name and a current index; otherwise the
    // whole index list is returned and RangeApplied stays false.
    if (master == nullptr || masterFields.empty() || FIndex < 0)
        return rows;
    FRangeApplied = true;

    // The rows whose leading index fields equal the master's fields, found by two binary searches.
    const TNqIndexDef& index = FTableIO->IndexDefs()[static_cast<std::size_t>(FIndex)];
    // Only as many leading index fields as there are master fields take part, e.g. master "A;B"
    // over a three-field index compares two fields.
    const std::size_t count = std::min(masterFields.size(), index.Fields.size());
    std::vector<int> fields(index.Fields.begin(), index.Fields.begin() + static_cast<long>(count));
    std::vector<TNqValue> values;
    std::vector<TBytes> key;
    try {
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(master->Active() ? master->FieldByName(masterFields[i]).Value()
                                              : TNqValue(std::string()));
        key = KeyValues(fields, values);
    } catch (const ENqDBError&) {
        return {}; // a master value the detail's key cannot hold matches nothing
    }
    const TNqKeyMatch match{static_cast<int>(count), false};
    // bound(false) finds the first row whose leading fields are not below the key, bound(true) the
    // first row above it; the rows between are those equal to the master's values. With keys
    // 1,2,2,3 and master value 2 this gives positions 1 and 3, so two rows.
    auto bound = [&](bool upper) {
        std::size_t low = 0, high = rows.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            const int c = FTableIO->CompareKey(key, FIndex, rows[middle], match);
            if (upper ? c >= 0 : c > 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    // The comparisons run while the file lock is held.
    TNqFileLock lock(FTableIO->File());
    const std::size_t first = bound(false), last = bound(true);
    return TRowList(rows.begin() + static_cast<long>(first), rows.begin() + static_cast<long>(last));
}

// Fields are left undecoded here and decoded one by one through DecodeRowField when needed.
void TNqTable::ReadRowData(const TRowEntry& entry, TNqRowBuffer& row) {
    static const std::vector<bool> kNoField;
    row.Record = FTableIO->ReadRecord(entry, &kNoField);
    row.HasRow = true;
    const auto& defs = FTableIO->FieldDefs();
    row.Decoded.assign(defs.size(), false);
    row.Changed.assign(defs.size(), false);
    row.Blobs.resize(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (IsBlobFieldType(defs[i].FieldType)) {
            const int field = static_cast<int>(i);
            // The sum is widened to 64 bits before adding the slot offset, so a large data offset
            // does not overflow.
            row.Blobs[i] =
                TNqCachedBlobStream(FTableIO->File(), std::int64_t{entry.DataOffset} + defs[i].SlotOffset,
                                    FTableIO->IsCompressed(field), FTableIO->IsEncrypted(field));
        }
}

void TNqTable::DecodeRowField(TNqRowBuffer& row, int field) {
    FTableIO->DecodeField(row.Record, field);
}

std::vector<int> TNqTable::FieldList(const std::string& names) {
    std::vector<int> fields;
    for (const std::string& name : SplitNames(names))
        fields.push_back(FieldByName(name).Index());
    return fields;
}

// Builds a full record-shaped key: every non-blob field gets a zero-filled slot of its SlotSize,
// blob fields stay empty, then the listed fields are overwritten. For fields {2} and values {5},
// only key[2] carries the bytes of 5. A count mismatch throws ENqDBError.
std::vector<TBytes> TNqTable::KeyValues(const std::vector<int>& fields, const std::vector<TNqValue>& values) {
    if (fields.size() != values.size())
        throw ENqDBError("Table '" + FTableName + "': " + std::to_string(fields.size()) + " key fields, " +
                         std::to_string(values.size()) + " values");
    const auto& defs = FTableIO->FieldDefs();
    std::vector<TBytes> key(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (!IsBlobFieldType(defs[i].FieldType))
            key[i].assign(static_cast<std::size_t>(defs[i].SlotSize), 0);
    for (std::size_t i = 0; i < fields.size(); ++i)
        key[static_cast<std::size_t>(fields[i])] =
            FieldValueBytes(defs[static_cast<std::size_t>(fields[i])], values[i]);
    return key;
}
