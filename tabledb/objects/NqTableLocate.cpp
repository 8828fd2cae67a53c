// Finding a row by the values of some of its fields.

#include "NqError.h"
#include "NqKeyCompare.h"
#include "NqTable.h"
#include "ScopeGuard.h"

// Reads only the wanted fields; blob fields are read whole through ReadBlobField. The first field
// that compares unequal under the case and partial-key rule gives false.
bool TNqTable::RowEquals(const TRowEntry& entry, const std::vector<int>& fields,
                         const std::vector<TBytes>& key, unsigned options) {
    const auto& defs = FTableIO->FieldDefs();
    std::vector<bool> wanted(defs.size(), false);
    for (int field : fields)
        wanted[static_cast<std::size_t>(field)] = true;
    const TNqRecord record = FTableIO->ReadRecord(entry, &wanted);
    const nqkey_detail::TCompareRule rule{(options & loCaseInsensitive) != 0, (options & loPartialKey) != 0};
    for (int field : fields) {
        const auto& def = defs[static_cast<std::size_t>(field)];
        const TBytes stored = IsBlobFieldType(def.FieldType)
                                  ? FTableIO->ReadBlobField(record, field)
                                  : TBytes(record.Buffer.begin() + def.SlotOffset,
                                           record.Buffer.begin() + def.SlotOffset + def.SlotSize);
        if (nqkey_detail::CompareFieldValues(def, key[static_cast<std::size_t>(field)], stored, rule,
                                             FTableIO->KeyLocale()) != 0)
            return false;
    }
    return true;
}

std::int64_t TNqTable::FindRow(const std::vector<int>& fields, const std::vector<TNqValue>& values,
                               unsigned options) {
    CheckActive();
    const std::vector<TBytes> key = KeyValues(fields, values);
    const auto& defs = FTableIO->FieldDefs();
    const bool caseInsensitive = (options & loCaseInsensitive) != 0;
    TNqFileLock lock(FTableIO->File());

    const auto& indexes = FTableIO->IndexDefs();
    for (std::size_t k = 0; k < indexes.size(); ++k) {
        // An index is used only when its key fields are exactly these fields in this order.
        if (indexes[k].Fields != fields)
            continue;
        bool caseMatches = true;
        // For string fields the index's case rule must equal the requested one, or its sort order
        // cannot answer the search.
        for (int field : fields)
            if (IsStringFieldType(defs[static_cast<std::size_t>(field)].FieldType))
                caseMatches = ((indexes[k].Options & tiCaseInsensitive) != 0) == caseInsensitive;
        if (!caseMatches)
            continue;
        // The first equal entry of the index, then the first of the equal ones that is visible.
        const int index = static_cast<int>(k);
        const TRowList& rows = FTableIO->RowList(index + 1);
        const TNqKeyMatch match{-1, (options & loPartialKey) != 0};
        // Finds the first index entry not below the key.
        std::size_t low = 0, high = rows.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (FTableIO->CompareKey(key, index, rows[middle], match) > 0)
                low = middle + 1;
            else
                high = middle;
        }
        // The index also holds rows hidden by range or filter, so equal entries are walked until
        // one is visible. Once a matching index is found, its answer is final and no scan follows.
        for (; low < rows.size() && FTableIO->CompareKey(key, index, rows[low], match) == 0; ++low)
            if (const std::int64_t position = VisiblePosition(rows[low].RecordIndex); position >= 0)
                return position;
        return -1;
    }
    // Without a fitting index, every visible row is compared in turn.
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (RowEquals(FRows[i], fields, key, options))
            return static_cast<std::int64_t>(i);
    return -1;
}

bool TNqTable::LocateRow(const std::string& keyFields, const std::vector<TNqValue>& keyValues,
                         unsigned options) {
    CheckActive();
    // A pending edit is resolved first; when no row is found the cursor does not move.
    CheckBrowseMode();
    const std::int64_t position = FindRow(FieldList(keyFields), keyValues, options);
    if (position < 0)
        return false;
    MoveCursorTo(static_cast<std::size_t>(position));
    return true;
}

std::vector<TNqValue> TNqTable::LookupRow(const std::string& keyFields,
                                          const std::vector<TNqValue>& keyValues,
                                          const std::string& resultFields) {
    CheckActive();
    CheckBrowseMode();
    const std::vector<int> results = FieldList(resultFields);
    // Options 0 means a case-sensitive comparison of whole key values.
    const std::int64_t position = FindRow(FieldList(keyFields), keyValues, 0);
    if (position < 0)
        return {};
    ReadRowData(FRows[static_cast<std::size_t>(position)], FScratch);
    // The found row is read into FScratch and FActive points there briefly, so Fields reads it
    // without moving the cursor. The guard restores FActive and clears the scratch row even when
    // reading a field throws.
    const TScopeGuard restore([this, saved = FActive] {
        FActive = saved;
        FScratch.Clear();
    });
    FActive = &FScratch;
    std::vector<TNqValue> values;
    for (int field : results)
        values.push_back(Fields(field).Value());
    return values;
}
