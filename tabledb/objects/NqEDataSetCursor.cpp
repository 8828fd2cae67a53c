// Moving over the visible rows, the values of the current row, bookmarks, filtering and searching.

#include "NqDatabase.h"
#include "NqEDataSet.h"
#include "NqError.h"
#include "NqHostHooks.h"
#include "NqSession.h"
#include "ScopeGuard.h"
#include "TFilterParser.h"

// Keeps a cursor over the visible row list FRows: FCursor is an index into it, or -1 when there is
// none, and FAtStart and FAtEnd record a move past either end. Navigation checks the dataset's
// state and then goes through MoveCursorTo, which fires the scroll events, decodes the row into
// FCurrent and notifies detail datasets. After FRows is rebuilt, MoveToFirst and ClearCursor reset
// the cursor without firing those events. Bookmarks are record indexes, found again by a linear
// search of FRows. Filtering and searching load each candidate row into FScratch and point FActive
// at it while its fields are read.
void TNqEDataSet::ClearCursor() {
    FCursor = -1;
    FAtEnd = FAtStart = true;
    FCurrent.Clear();
}

// Throws when there is no current row. OnCalcFields runs only when FAutoCalcFields is set, and
// only after the row's data is in FCurrent.
void TNqEDataSet::ReadCurrentRow() {
    if (!HasCurrentRow())
        throw ENqDBError("没有记录!");
    ReadRowData(FRows[static_cast<std::size_t>(FCursor)], FCurrent);
    if (FAutoCalcFields && OnCalcFields)
        OnCalcFields(*this);
}

// Unlike First, this fires no scroll events and checks no state. An empty list leaves the cursor
// at -1 with both end flags set.
void TNqEDataSet::MoveToFirst() {
    if (FRows.empty()) {
        ClearCursor();
        return;
    }
    FCursor = 0;
    FAtEnd = FAtStart = false;
    ReadCurrentRow();
}

// BeforeScroll runs while the old row is still current, and AfterScroll runs once the new row is
// read. Detail datasets are told last. position must be a valid index into FRows.
void TNqEDataSet::MoveCursorTo(std::size_t position) {
    if (BeforeScroll)
        BeforeScroll(*this);
    FCursor = static_cast<std::int64_t>(position);
    FAtEnd = FAtStart = false;
    ReadCurrentRow();
    if (AfterScroll)
        AfterScroll(*this);
    NotifyDetails();
}

void TNqEDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (FRows.empty()) {
        ClearCursor();
        return;
    }
    MoveCursorTo(0);
}

void TNqEDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    if (FRows.empty()) {
        ClearCursor();
        return;
    }
    MoveCursorTo(FRows.size() - 1);
}

void TNqEDataSet::Move(int direction) {
    CheckActive();
    CheckBrowseMode();
    // With 5 rows and the cursor on 4, Next gives target 5, so only FAtEnd is set and the cursor
    // stays on the last row. From -1, Next gives 0 and moves to the first row, while Prior gives
    // -2 and sets FAtStart.
    const std::int64_t target = FCursor + direction;
    if (target < 0 || target >= static_cast<std::int64_t>(FRows.size())) {
        (direction > 0 ? FAtEnd : FAtStart) = true;
        return;
    }
    MoveCursorTo(static_cast<std::size_t>(target));
}

void TNqEDataSet::Next() {
    Move(1);
}

void TNqEDataSet::Prior() {
    Move(-1);
}

bool TNqEDataSet::AtEnd() const {
    return !Active() || FRows.empty() || FAtEnd;
}

bool TNqEDataSet::AtStart() const {
    return !Active() || FRows.empty() || FAtStart;
}

int TNqEDataSet::RecordCount() const {
    CheckActive();
    return static_cast<int>(FRows.size());
}

int TNqEDataSet::RecNo() const {
    if (!Active() || FRows.empty())
        return 0;
    // Record numbers count from 1. An unpositioned cursor over a non-empty list reads as 1, and
    // cursor 2 reads as 3.
    return FCursor < 0 ? 1 : static_cast<int>(FCursor) + 1;
}

void TNqEDataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    if (recNo < 1 || recNo > static_cast<int>(FRows.size()))
        return;
    MoveCursorTo(static_cast<std::size_t>(recNo) - 1);
}

// Decodes a field of the row FActive points at only on its first read, and remembers this in
// Decoded. Returns null when that buffer holds no row.
const std::uint8_t* TNqEDataSet::FieldSlot(int field) {
    TNqRowBuffer& row = *FActive;
    if (!row.HasRow)
        return nullptr;
    const auto f = static_cast<std::size_t>(field);
    if (!row.Decoded[f]) {
        DecodeRowField(row, field);
        row.Decoded[f] = true;
    }
    return row.Record.Buffer.data() + FFields[f]->Def().SlotOffset;
}

TBytes TNqEDataSet::FieldBlob(int field) {
    TNqRowBuffer& row = *FActive;
    if (!row.HasRow)
        return {};
    return row.Blobs[static_cast<std::size_t>(field)].Content();
}

void TNqEDataSet::CheckEditing() const {
    if (FState != dsEdit && FState != dsInsert)
        throw ENqDBError("Dataset not in edit or insert mode");
}

void TNqEDataSet::SetFieldSlot(int field, TBytes slot) {
    CheckEditing();
    const auto f = static_cast<std::size_t>(field);
    const TNqFieldDef& def = FFields[f]->Def();
    std::copy(slot.begin(), slot.end(), FEditRow.Record.Buffer.begin() + def.SlotOffset);
    // Marked as decoded so that a later read of this field from the edit row returns these bytes,
    // instead of decoding the stored value over them.
    FEditRow.Decoded[f] = true;
    FEditRow.Changed[f] = true;
    FModified = true;
}

void TNqEDataSet::SetFieldBlob(int field, TBytes content) {
    CheckEditing();
    const auto f = static_cast<std::size_t>(field);
    FEditRow.Blobs[f].SetContent(std::move(content));
    FEditRow.Changed[f] = true;
    FModified = true;
}

// Linear search. Returns -1 when the record is not in the visible list, for example because the
// filter dropped it.
std::int64_t TNqEDataSet::VisiblePosition(TNqBookmark bookmark) const {
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].RecordIndex == bookmark)
            return static_cast<std::int64_t>(i);
    return -1;
}

TNqBookmark TNqEDataSet::Bookmark() const {
    CheckActive();
    if (!HasCurrentRow())
        throw ENqDBError("没有记录!");
    return FRows[static_cast<std::size_t>(FCursor)].RecordIndex;
}

bool TNqEDataSet::BookmarkValid(TNqBookmark bookmark) const {
    return Active() && VisiblePosition(bookmark) >= 0;
}

void TNqEDataSet::GotoBookmark(TNqBookmark bookmark) {
    CheckActive();
    CheckBrowseMode();
    const std::int64_t position = VisiblePosition(bookmark);
    if (position < 0)
        throw ENqDBError("没有找到书签!");
    MoveCursorTo(static_cast<std::size_t>(position));
}

bool TNqEDataSet::RowMatches(TNqRowBuffer& row, TFilterParser* parser) {
    // The filter reads the fields of `row` through the dataset's active row.
    const TScopeGuard restore([this, saved = FActive] { FActive = saved; });
    FActive = &row;
    // OnFilterRecord is asked first, and when it rejects the row, the parsed filter is not
    // evaluated. A null parser accepts every row the event lets through. The guard puts the
    // previous FActive back on every exit, including an exception.
    if (OnFilterRecord && !OnFilterRecord(*this))
        return false;
    return parser == nullptr || parser->EvaluateFilter(FFilterOptions);
}

void TNqEDataSet::ApplyFilter(TRowList& rows) {
    TNqSession* session = FSession.Get(SessionName());
    TNqBusyScope busy(session != nullptr && session->SQLHourGlass());
    TFilterParser* parser = nullptr;
    if (!FFilter.empty()) {
        FFilterParser->ParseFilter(FFilter);
        parser = FFilterParser.get();
    }
    if (parser == nullptr && !OnFilterRecord && !OnFilterProgress)
        return;
    // One hold of the file lock for the whole pass instead of one per record.
    TNqFileLock lock(*FAttached->FileIO());
    TRowList kept;
    const std::size_t count = rows.size();
    for (std::size_t p = 0; p < count; ++p) {
        ReadRowData(rows[p], FScratch);
        if (RowMatches(FScratch, parser))
            kept.push_back(rows[p]);
        if (OnFilterProgress)
            OnFilterProgress(*this, static_cast<int>(100 * p / count));
    }
    FScratch.Clear();
    if (kept.size() != rows.size())
        rows = std::move(kept);
}

void TNqEDataSet::RebuildRows() {
    TRowList rows = UnfilteredRows();
    if (FFiltered) {
        try {
            ApplyFilter(rows);
        } catch (...) {
            FRows = std::move(rows);
            throw;
        }
    }
    FRows = std::move(rows);
}

void TNqEDataSet::SetFiltered(bool filtered) {
    if (!Active()) {
        FFiltered = filtered;
        return;
    }
    CheckBrowseMode();
    FFiltered = filtered;
    try {
        RebuildRows();
    } catch (...) {
        MoveToFirst();
        NotifyDetails();
        throw;
    }
    MoveToFirst();
    NotifyDetails();
}

void TNqEDataSet::FilterChanged(const std::string& oldFilter, TFilterOptions oldOptions) {
    if (!Active() || !FFiltered)
        return;
    CheckBrowseMode();
    TRowList rows = UnfilteredRows();
    try {
        ApplyFilter(rows);
    } catch (...) {
        // The failed filter text and options are undone, and FRows and the cursor stay as they
        // were.
        FFilter = oldFilter;
        FFilterOptions = oldOptions;
        throw;
    }
    FRows = std::move(rows);
    MoveToFirst();
    NotifyDetails();
}

void TNqEDataSet::SetFilter(const std::string& filter) {
    if (filter == FFilter)
        return;
    const std::string old = FFilter;
    FFilter = filter;
    FilterChanged(old, FFilterOptions);
}

void TNqEDataSet::SetFilterOptions(TFilterOptions options) {
    if (options == FFilterOptions)
        return;
    const TFilterOptions old = FFilterOptions;
    FFilterOptions = options;
    FilterChanged(FFilter, old);
}

bool TNqEDataSet::FindMatching(bool restart, bool forward) {
    CheckActive();
    CheckBrowseMode();
    TFilterParser* parser = nullptr;
    if (!FFilter.empty()) {
        FFilterParser->ParseFilter(FFilter);
        parser = FFilterParser.get();
    }
    const auto count = static_cast<std::int64_t>(FRows.size());
    const std::int64_t step = forward ? 1 : -1;
    // With 5 rows and the cursor on 2, a forward search tests rows 3 and 4 and a backward search
    // tests 1 and 0. From -1, a forward search starts at 0. A restart begins at the matching end
    // of the list.
    std::int64_t i = restart ? (forward ? 0 : count - 1) : FCursor + step;
    if (!restart && FCursor < 0 && !forward)
        return false;
    for (; i >= 0 && i < count; i += step) {
        ReadRowData(FRows[static_cast<std::size_t>(i)], FScratch);
        if (RowMatches(FScratch, parser)) {
            FScratch.Clear();
            MoveCursorTo(static_cast<std::size_t>(i));
            return true;
        }
    }
    FScratch.Clear();
    return false;
}

void TNqEDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(*this);
    const std::int64_t oldCursor = FCursor;
    // Remembers the current record so it can be found again after the rebuild; -1 when there was
    // no current row.
    const TNqBookmark bookmark = HasCurrentRow() ? FRows[static_cast<std::size_t>(FCursor)].RecordIndex : -1;
    RebuildRows();
    if (FRows.empty()) {
        ClearCursor();
    } else {
        std::int64_t position = bookmark >= 0 ? VisiblePosition(bookmark) : -1;
        // When that record is no longer visible, the old position is clamped: cursor 7 with 5 rows
        // left gives 4, and -1 gives 0.
        if (position < 0)
            position = std::clamp<std::int64_t>(oldCursor, 0, static_cast<std::int64_t>(FRows.size()) - 1);
        FCursor = position;
        FAtEnd = FAtStart = false;
        ReadCurrentRow();
    }
    if (AfterRefresh)
        AfterRefresh(*this);
    NotifyDetails();
}
