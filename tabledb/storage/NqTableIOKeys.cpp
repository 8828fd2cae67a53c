// Key order: comparing a key with stored records, finding its place in an index, uniqueness.

#include "NqError.h"
#include "NqKeyCompare.h"
#include "NqTableIO.h"

// The locale is created on the first call and kept in FKeyLocale, so every later call returns the
// handle of that same locale.
locale_t TNqTableIO::KeyLocale() {
    if (!FKeyLocale)
        FKeyLocale = filter_detail::TFilterLocale::Current();
    return FKeyLocale->Handle();
}

// Decodes in place: the decoded bytes overwrite the stored slot in record.Buffer. Blob fields, and
// buffers shorter than a full record, are left as they are.
void TNqTableIO::DecodeField(TNqRecord& record, int field) {
    CheckLoaded();
    const auto& def = FFieldDefs.at(static_cast<std::size_t>(field));
    if (IsBlobFieldType(def.FieldType) || record.Buffer.size() < static_cast<std::size_t>(FRecordSize))
        return;
    std::uint8_t* slot = record.Buffer.data() + def.SlotOffset;
    const TBytes value = FFile.DecodeSlot(slot, static_cast<std::size_t>(def.SlotSize), IsEncrypted(field));
    std::copy(value.begin(), value.end(), slot);
}

// Only the compared key fields are decoded when the record is read. Fields are compared in index
// order, and the first difference decides. A descending index flips the sign.
int TNqTableIO::CompareKey(const std::vector<TBytes>& values, int index, const TRowEntry& entry,
                           const TNqKeyMatch& match) {
    CheckLoaded();
    const TNqIndexDef& def = FIndexDefs.at(static_cast<std::size_t>(index));
    if (values.size() != FFieldDefs.size())
        throw ENqDBError("Table '" + FName + "' has " + std::to_string(FFieldDefs.size()) + " fields, not " +
                         std::to_string(values.size()));
    // FieldCount selects a prefix of the index's fields. A value above the index's field count is
    // clamped to it, so on a two-field index FieldCount 1 compares only the first field and
    // FieldCount 5 compares both.
    const std::size_t count =
        match.FieldCount < 0 ? def.Fields.size() : std::min<std::size_t>(match.FieldCount, def.Fields.size());
    std::vector<bool> wanted(FFieldDefs.size(), false);
    for (std::size_t i = 0; i < count; ++i)
        wanted[def.Fields[i]] = true;
    const TNqRecord stored = ReadRecord(entry, &wanted);
    const nqkey_detail::TCompareRule rule{(def.Options & tiCaseInsensitive) != 0, match.PartialStrings};
    for (std::size_t i = 0; i < count; ++i) {
        const int field = def.Fields[i];
        const TNqFieldDef& fieldDef = FFieldDefs[field];
        const TBytes value = IsBlobFieldType(fieldDef.FieldType)
                                 ? ReadBlobField(stored, field)
                                 : TBytes(stored.Buffer.begin() + fieldDef.SlotOffset,
                                          stored.Buffer.begin() + fieldDef.SlotOffset + fieldDef.SlotSize);
        const int c = nqkey_detail::CompareFieldValues(fieldDef, values[field], value, rule, KeyLocale());
        if (c != 0)
            return (def.Options & tiDescending) ? -c : c;
    }
    return 0;
}

// This is a binary search over rows, holding the file lock across every record read. On a hit it
// returns middle+1 at once, so within a run of equal keys it may land on any member. Example: keys
// [1,3,3,5,7] and key 3 give middle 2, which is equal, so the result is Position 3, FoundAt 2. Key
// 4 goes through middle 2 (low becomes 3) and middle 3 (high becomes 2), then stops with Position
// 3, not found.
TNqKeyPosition TNqTableIO::KeyPosition(const std::vector<TBytes>& values, int index, const TRowList* rows,
                                       const TNqKeyMatch& match) {
    CheckLoaded();
    const TRowList& list = rows ? *rows : RowList(index + 1);
    TNqFileLock lock(FFile);
    std::int64_t low = 0, high = static_cast<std::int64_t>(list.size()) - 1;
    while (low <= high) {
        const std::int64_t middle = low + (high - low) / 2;
        const int c = CompareKey(values, index, list[static_cast<std::size_t>(middle)], match);
        if (c == 0)
            return {static_cast<std::size_t>(middle) + 1, true, static_cast<std::size_t>(middle)};
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return {static_cast<std::size_t>(low), false, 0};
}

// Only primary and unique indexes are checked. Because KeyPosition may land anywhere inside a run
// of equal keys, the whole run is scanned in both directions from FoundAt. self is skipped so that
// a record being changed does not clash with itself; -1 is never a record index.
void TNqTableIO::CheckUnique(const std::vector<TBytes>& values, std::int32_t self) {
    CheckLoaded();
    TNqFileLock lock(FFile);
    for (std::size_t k = 0; k < FIndexDefs.size(); ++k) {
        const TNqIndexDef& def = FIndexDefs[k];
        if ((def.Options & (tiPrimary | tiUnique)) == 0)
            continue;
        const int index = static_cast<int>(k);
        const TRowList& rows = FRowLists[k + 1];
        const TNqKeyPosition found = KeyPosition(values, index, &rows);
        if (!found.Found)
            continue;
        // Equal keys sit together; any of them other than the record itself is a duplicate.
        bool duplicate = rows[found.FoundAt].RecordIndex != self;
        // The i-- > 0 test stops the backward scan after row 0, without wrapping the unsigned
        // index.
        for (std::size_t i = found.FoundAt; !duplicate && i-- > 0 && CompareKey(values, index, rows[i]) == 0;)
            duplicate = rows[i].RecordIndex != self;
        for (std::size_t i = found.FoundAt + 1;
             !duplicate && i < rows.size() && CompareKey(values, index, rows[i]) == 0; ++i)
            duplicate = rows[i].RecordIndex != self;
        if (!duplicate)
            continue;
        std::string text;
        for (std::size_t i = 0; i < def.Fields.size(); ++i) {
            if (i > 0)
                text += ',';
            text += nqkey_detail::ValueText(FFieldDefs[def.Fields[i]], values[def.Fields[i]]);
        }
        throw ENqDBError("无效唯一字段值:'" + text + "'");
    }
}
