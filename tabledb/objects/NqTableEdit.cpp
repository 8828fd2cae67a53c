// Editing a table row by row; the visible rows follow each change.

#include "NqDatabase.h"
#include "NqError.h"
#include "NqTable.h"

#include <algorithm>

// Runs the operation until it succeeds. ENqAbort always passes through; other errors go to the
// handler when one is set. daRetry re-runs the whole operation, Before event included; daAbort
// turns the error into ENqAbort; daFail rethrows the original error.
template <typename Operation>
void TNqTable::WithErrorEvent(const TErrorEvent& handler, Operation operation) {
    for (;;) {
        try {
            operation();
            return;
        } catch (const ENqAbort&) {
            throw;
        } catch (const std::exception& e) {
            if (!handler)
                throw;
            switch (handler(*this, e)) {
            case daRetry:
                continue;
            case daAbort:
                throw ENqAbort();
            case daFail:
                throw;
            }
        }
    }
}

// Writing needs an open table not marked read-only, an attached database with file access, and a
// file that is not read-only.
bool TNqTable::CanModify() const {
    return Active() && !FReadOnly && FAttached != nullptr && FAttached->FileIO() != nullptr &&
           !FAttached->FileIO()->IsReadOnly();
}

void TNqTable::CheckModifiable() const {
    if (!CanModify())
        throw ENqDBError("Cannot modify a read-only dataset");
}

// A pending edit or insert is posted when something changed, otherwise discarded.
void TNqTable::CheckBrowseMode() {
    if (FState != dsEdit && FState != dsInsert)
        return;
    if (FModified)
        Post();
    else
        Cancel();
}

TNqRowBuffer TNqTable::NewRow() {
    const auto& defs = FTableIO->FieldDefs();
    TNqRowBuffer row;
    row.HasRow = true;
    // RecordIndex -1 marks a row with no record in the file yet.
    row.Record.Entry = {0, -1};
    // The buffer is zero-filled first so bytes outside the field slots are defined, then each
    // non-blob slot takes the value NewRowSlot gives for its field.
    row.Record.Buffer.assign(static_cast<std::size_t>(FTableIO->RecordSize()), 0);
    for (const auto& def : defs)
        if (!IsBlobFieldType(def.FieldType)) {
            const TBytes slot = NewRowSlot(def);
            std::copy(slot.begin(), slot.end(), row.Record.Buffer.begin() + def.SlotOffset);
        }
    // A new row is built already decoded, so no field of it is ever read from the file.
    row.Decoded.assign(defs.size(), true);
    row.Changed.assign(defs.size(), false);
    row.Blobs.assign(defs.size(), TNqCachedBlobStream());
    return row;
}

// Undecoded fields are decoded and marked on the way, so the returned bytes are always the decoded
// slot contents; blob fields come from their streams.
std::vector<TBytes> TNqTable::RowValues(TNqRowBuffer& row) {
    const auto& defs = FTableIO->FieldDefs();
    std::vector<TBytes> values(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (IsBlobFieldType(defs[i].FieldType)) {
            values[i] = row.Blobs[i].Content();
            continue;
        }
        if (!row.Decoded[i]) {
            DecodeRowField(row, static_cast<int>(i));
            row.Decoded[i] = true;
        }
        const auto start = row.Record.Buffer.begin() + defs[i].SlotOffset;
        values[i].assign(start, start + defs[i].SlotSize);
    }
    return values;
}

TNqFieldBuffers TNqTable::RowFieldBuffers(TNqRowBuffer& row) {
    TNqFieldBuffers buffers;
    for (TBytes& value : RowValues(row))
        buffers.push_back({true, std::move(value)});
    return buffers;
}

std::size_t TNqTable::RowListPosition(std::int32_t recordIndex) const {
    const TRowList& records = FTableIO->RowList(0);
    // lower_bound needs the record-order list sorted by RecordIndex. A record index missing from
    // the list throws ENqDBError.
    const auto at = std::lower_bound(records.begin(), records.end(), recordIndex,
                                     [](const TRowEntry& e, std::int32_t r) { return e.RecordIndex < r; });
    if (at == records.end() || at->RecordIndex != recordIndex)
        throw ENqDBError("没有记录!");
    return static_cast<std::size_t>(at - records.begin());
}

void TNqTable::Edit() {
    CheckActive();
    // Calling Edit while already editing or inserting does nothing.
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckModifiable();
    if (!HasCurrentRow())
        throw ENqDBError("没有记录!");
    WithErrorEvent(OnEditError, [this] {
        if (BeforeEdit)
            BeforeEdit(*this);
        // The edit row is a copy of the current row; every non-blob field is decoded up front so
        // edits apply to decoded bytes.
        FEditRow = FCurrent;
        for (std::size_t i = 0; i < FEditRow.Decoded.size(); ++i)
            if (!FEditRow.Decoded[i] && !IsBlobFieldType(FTableIO->FieldDefs()[i].FieldType)) {
                DecodeRowField(FEditRow, static_cast<int>(i));
                FEditRow.Decoded[i] = true;
            }
        FEditRow.Changed.assign(FEditRow.Changed.size(), false);
        FModified = false;
        FState = dsEdit;
        FActive = &FEditRow;
    });
    // AfterEdit runs outside the retry loop, once, after success.
    if (AfterEdit)
        AfterEdit(*this);
}

void TNqTable::Insert() {
    CheckActive();
    // A pending edit is resolved before a new row replaces the edit buffer.
    CheckBrowseMode();
    CheckModifiable();
    if (BeforeInsert)
        BeforeInsert(*this);
    FEditRow = NewRow();
    FModified = false;
    FState = dsInsert;
    FActive = &FEditRow;
    // OnNewRecord runs after the fresh row is active, so handlers can set default field values
    // into it.
    if (OnNewRecord)
        OnNewRecord(*this);
    if (AfterInsert)
        AfterInsert(*this);
}

void TNqTable::Append() {
    CheckActive();
    CheckBrowseMode();
    if (!FRows.empty())
        Last();
    Insert();
}

// In record order a changed row keeps its place and a new one goes last. With an index, a changed
// row that was not visible stays hidden; otherwise it is taken out and put back where its key now
// sorts.
void TNqTable::PlaceRow(const TRowEntry& entry, const std::vector<TBytes>& values, bool isNew) {
    const std::int64_t old = VisiblePosition(entry.RecordIndex);
    if (FIndex < 0) {
        // Record order: a new row goes last, a changed one stays.
        if (old >= 0) {
            FCursor = old;
            return;
        }
        FRows.push_back(entry);
        FCursor = static_cast<std::int64_t>(FRows.size()) - 1;
        return;
    }
    if (!isNew && old < 0)
        return; // a changed row that was not visible stays away
    if (old >= 0)
        FRows.erase(FRows.begin() + old);
    std::size_t position;
    if (!Filtered() && !FRangeApplied) {
        // The visible rows are the index's rows: the same place as there.
        const TRowList& rows = FTableIO->RowList(FIndex + 1);
        const auto at = std::find_if(rows.begin(), rows.end(), [&entry](const TRowEntry& e) {
            return e.RecordIndex == entry.RecordIndex;
        });
        position = std::min(static_cast<std::size_t>(at - rows.begin()), FRows.size());
    } else {
        position = FTableIO->KeyPosition(values, FIndex, &FRows).Position;
    }
    FRows.insert(FRows.begin() + static_cast<long>(position), entry);
    FCursor = static_cast<std::int64_t>(position);
}

void TNqTable::Post() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        throw ENqDBError("Dataset not in edit or insert mode");
    WithErrorEvent(OnPostError, [this] {
        if (BeforePost)
            BeforePost(*this);
        TNqFieldBuffers buffers = RowFieldBuffers(FEditRow);
        if (FState == dsEdit) {
            // An edited row is found by record index in the record-order list; the entry at that
            // position is reread after ModifyRecord, which may change it.
            const std::size_t position = RowListPosition(FEditRow.Record.Entry.RecordIndex);
            FTableIO->ModifyRecord(buffers, position);
            std::vector<TBytes> values;
            for (auto& buffer : buffers)
                values.push_back(std::move(buffer.Value));
            PlaceRow(FTableIO->RowList(0)[position], values, false);
        } else {
            // AppendRecord gives the new record index; its entry is built from the record items.
            const std::int32_t r = FTableIO->AppendRecord(buffers);
            const TRowEntry entry{FTableIO->RecordItems()[static_cast<std::size_t>(r)].DataOffset, r};
            // The record as written (an auto-increment value filled in) places it among the rows.
            std::vector<TBytes> values;
            for (auto& buffer : buffers)
                values.push_back(std::move(buffer.Value));
            // Non-blob values are reread from the stored record, so values filled in on write
            // place the row correctly.
            const TNqRecord stored = FTableIO->ReadRecord(entry);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const auto& def = FTableIO->FieldDefs()[i];
                if (!IsBlobFieldType(def.FieldType))
                    values[i].assign(stored.Buffer.begin() + def.SlotOffset,
                                     stored.Buffer.begin() + def.SlotOffset + def.SlotSize);
            }
            PlaceRow(entry, values, true);
        }
    });
    // The state is reset only after the operation succeeded; on failure the table stays in edit or
    // insert mode.
    FState = dsBrowse;
    FActive = &FCurrent;
    FEditRow.Clear();
    FModified = false;
    FAtEnd = FAtStart = false;
    // Reloads the row at the cursor, which PlaceRow left on the posted row.
    ReadCurrentRow();
    if (AfterPost)
        AfterPost(*this);
    NotifyDetails();
}

// Drops the edit buffer without writing anything; in browse mode this does nothing.
void TNqTable::Cancel() {
    if (FState != dsEdit && FState != dsInsert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    FState = dsBrowse;
    FActive = &FCurrent;
    FEditRow.Clear();
    FModified = false;
    if (AfterCancel)
        AfterCancel(*this);
}

void TNqTable::Delete() {
    CheckActive();
    // Deleting during an insert only discards the unsaved new row.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    // Unsaved edits of the current row are discarded, not posted, before the row is deleted.
    Cancel();
    CheckModifiable();
    if (!HasCurrentRow())
        throw ENqDBError("没有记录!");
    WithErrorEvent(OnDeleteError, [this] {
        if (BeforeDelete)
            BeforeDelete(*this);
        const std::int32_t r = FRows[static_cast<std::size_t>(FCursor)].RecordIndex;
        // The record is removed from the file by its record-order position, then from the visible
        // rows.
        FTableIO->DeleteRecord(RowListPosition(r));
        FRows.erase(FRows.begin() + FCursor);
    });
    if (FRows.empty()) {
        ClearCursor();
    } else {
        // Deleting the last visible row moves the cursor up: with three rows and cursor 2, two
        // rows remain and the cursor becomes 1.
        FCursor = std::min<std::int64_t>(FCursor, static_cast<std::int64_t>(FRows.size()) - 1);
        FAtEnd = FAtStart = false;
        ReadCurrentRow();
    }
    if (AfterDelete)
        AfterDelete(*this);
    NotifyDetails();
}
