/*
 * Loads one table from the database file and reads its records, slots and blobs on demand. Loading
 * turns the stored header into field and index definitions and reads the record table and each
 * index chain into row lists. Row list 0 holds live records in record-index order, and list k + 1
 * follows index k's chain. OpenTable and CloseTable keep an open count: the first open loads under
 * the file lock, later opens reload only a stale table, and the last close unloads. The record and
 * field readers check that the table is open and not stale, then read under the file lock.
 */
#include "NqTableIO.h"

#include "NqAnsiCodePage.h"
#include "NqError.h"

#include <set>

TNqTableIO::TNqTableIO(TNqDBFileIO& file, std::string name) : FFile(file), FName(std::move(name)) {}

void TNqTableIO::OpenTable() {
    if (FOpenCount == 0) {
        TNqFileLock lock(FFile);
        try {
            Load();
        } catch (...) {
            Unload();
            throw;
        }
    } else if (FStale) {
        // A stale table is reloaded before the open count grows.
        Reload();
    }
    ++FOpenCount;
}

void TNqTableIO::CloseTable() {
    // Extra closes are ignored, so the count never drops below zero.
    if (FOpenCount == 0)
        return;
    if (--FOpenCount == 0) {
        Unload();
        // Clearing FStale at the last close lets the next OpenTable start with a plain load.
        FStale = false;
    }
}

void TNqTableIO::Unload() {
    // Unload puts every loaded member back to empty, but FOpenCount and FStale are left to the
    // callers.
    FDirectoryIndex = -1;
    FHeader = TNqTableHeader{};
    FFieldDefs.clear();
    FIndexDefs.clear();
    FRecordSize = 0;
    FAutoIncField = -1;
    FRecordBlocks.clear();
    FItems.clear();
    FChainBlocks.clear();
    FChainItems.clear();
    FRowLists.clear();
    FKeyLocale.reset();
}

void TNqTableIO::Load() {
    const std::vector<std::string> names = FFile.GetTableNames();
    FDirectoryIndex = -1;
    // Names are matched without regard to case, and the first match wins. Of two names differing
    // only in case, the earlier directory entry is opened.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameTextIgnoringCase(names[i], FName)) {
            FDirectoryIndex = static_cast<int>(i);
            break;
        }
    if (FDirectoryIndex < 0)
        throw ENqDBError("没有找到数据表:'" + FName + "'");
    FHeader = FFile.ReadTableHeader(FDirectoryIndex);
    // Definitions come first because BuildRowLists uses the index count and names, and
    // ComputeSlots runs after RecordTotal has been checked there.
    BuildDefinitions();
    BuildRowLists();
    ComputeSlots();
    FSeen = FFile.Stamp();
}

void TNqTableIO::BuildDefinitions() {
    const std::string table = "table '" + FName + "': ";
    // Both counts are checked against the 96-entry arrays before the loops below index those
    // arrays.
    if (FHeader.FieldCount < 0 || FHeader.FieldCount > kNqMaxFields)
        FFile.Damaged(table + "field count " + std::to_string(FHeader.FieldCount) + " is outside 0 to 96");
    if (FHeader.IndexCount < 0 || FHeader.IndexCount > kNqMaxIndexes)
        FFile.Damaged(table + "index count " + std::to_string(FHeader.IndexCount) + " is outside 0 to 96");
    for (int i = 0; i < FHeader.FieldCount; ++i) {
        const auto& entry = FHeader.Fields[i];
        TNqFieldDef def;
        def.Name = TNqAnsiCodePage::ToUtf8(entry.FieldName);
        def.FieldType = static_cast<TFieldType>(entry.FieldType);
        def.FieldSize = entry.FieldSize;
        def.ProcessingMode = entry.ProcessingMode;
        FFieldDefs.push_back(def);
    }
    for (int i = 0; i < FHeader.IndexCount; ++i) {
        const auto& entry = FHeader.Indexes[i];
        TNqIndexDef def;
        def.Name = TNqAnsiCodePage::ToUtf8(entry.IndexName);
        def.Options = entry.IndexOptions;
        // An index lists at most eight field numbers. A -1 ends the list early, so a full list of
        // eight needs no terminator.
        for (std::int32_t field : entry.IndexFields) {
            if (field == -1)
                break;
            if (field < 0 || field >= FHeader.FieldCount)
                FFile.Damaged(table + "index '" + def.Name + "' names field " + std::to_string(field));
            def.Fields.push_back(field);
        }
        // An index whose first field number is -1 has no key and is reported as damage.
        if (def.Fields.empty())
            FFile.Damaged(table + "index '" + def.Name + "' has no key field");
        FIndexDefs.push_back(def);
    }
}

void TNqTableIO::ComputeSlots() {
    std::int64_t offset = 0;
    FAutoIncField = -1;
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
        auto& def = FFieldDefs[i];
        if (!IsSupportedFieldType(def.FieldType))
            throw ENqDBError("常规错误!");
        if (IsStringFieldType(def.FieldType) && def.FieldSize < 0)
            FFile.Damaged("table '" + FName + "': field '" + def.Name + "' has size " +
                          std::to_string(def.FieldSize));
        // Slots are laid end to end in field order. Fields with slot sizes 4, 21 and 8 get offsets
        // 0, 4 and 25, giving a record size of 33.
        def.SlotOffset = offset;
        def.SlotSize = FieldSlotSize(def.FieldType, def.FieldSize);
        offset += def.SlotSize;
        // Only the first ftAutoInc field becomes the auto-increment field.
        if (def.FieldType == ftAutoInc && FAutoIncField < 0)
            FAutoIncField = static_cast<int>(i);
    }
    // A record cannot be longer than the file that holds it.
    if (offset > 0x7FFFFFFF || (FHeader.RecordTotal > 0 && offset > FFile.FileSize()))
        FFile.Damaged("table '" + FName + "': records of " + std::to_string(offset) +
                      " bytes do not fit the file");
    FRecordSize = static_cast<std::int32_t>(offset);
}

// Reads total items of itemSize bytes from a chain of blocks, each a 4-byte next-block offset
// followed by up to 1024 items, and returns the block offsets in chain order. The length comes
// from RecordTotal, not from a terminator: 2500 records read blocks of 1024, 1024 and 452 items,
// and the last block's next offset is never followed.
std::vector<std::int32_t> TNqTableIO::LoadChain(std::int32_t first, std::int64_t itemSize, TBytes& items,
                                                const std::string& what) {
    const std::int64_t total = FHeader.RecordTotal;
    std::vector<std::int32_t> blocks;
    std::set<std::int32_t> seen;
    // With a total of 0 the loop does not run, so the first block is not even visited.
    items.assign(static_cast<std::size_t>(total * itemSize), 0);
    std::int64_t loaded = 0;
    std::int32_t block = first;
    while (loaded < total) {
        const std::int64_t count = std::min<std::int64_t>(kNqItemsPerBlock, total - loaded);
        // A block offset met twice means the chain loops back on itself.
        if (!seen.insert(block).second)
            FFile.Damaged("table '" + FName + "': the " + what + " chain returns to its block at " +
                          std::to_string(block));
        // Only the part of the block actually read is range-checked: a last block of 452 five-byte
        // items needs 4 + 2260 bytes.
        FFile.CheckRange(block, 4 + count * itemSize, (what + " block").c_str());
        std::uint8_t next[4];
        FFile.ReadExact(block, next, 4, what.c_str());
        FFile.ReadExact(block + 4, items.data() + loaded * itemSize,
                        static_cast<std::size_t>(count * itemSize), what.c_str());
        blocks.push_back(block);
        loaded += count;
        block = GetLEInt32(next);
    }
    return blocks;
}

void TNqTableIO::BuildRowLists() {
    const std::int32_t total = FHeader.RecordTotal;
    if (total < 0)
        FFile.Damaged("table '" + FName + "': record total " + std::to_string(total));
    // Each record needs its record-table item; a count the file cannot hold is damage, found before
    // anything is allocated for it.
    const std::int64_t blocksNeeded = (std::int64_t{total} + kNqItemsPerBlock - 1) / kNqItemsPerBlock;
    // Ceiling division: 2500 records need 3 blocks of 5124 bytes, 15372 bytes, and a file smaller
    // than that is reported as damage.
    if (blocksNeeded * kNqRecordTableBlockSize > FFile.FileSize())
        FFile.Damaged("table '" + FName + "': record total " + std::to_string(total) +
                      " exceeds what the file holds");

    // The raw buffer is shared by every chain, and LoadChain resizes it each time.
    TBytes raw;
    FRecordBlocks = LoadChain(FHeader.RecordTableOffset, kNqRecordTableItemSize, raw, "record table");
    FItems.resize(static_cast<std::size_t>(total));
    TRowList records;
    for (std::int32_t r = 0; r < total; ++r) {
        const std::uint8_t* p = raw.data() + std::int64_t{r} * kNqRecordTableItemSize;
        // Each item is a 4-byte data offset followed by a deleted flag. Items whose flag is 0 form
        // row list 0 in record-index order.
        FItems[r] = {GetLEInt32(p), p[4]};
        if (FItems[r].Deleted == 0)
            records.push_back({FItems[r].DataOffset, r});
    }
    // Row list 0 is pushed before the index lists, which is why index k lands at position k + 1.
    FRowLists.push_back(std::move(records));

    for (std::size_t k = 0; k < FIndexDefs.size(); ++k) {
        const auto& entry = FHeader.Indexes[k];
        TRowList rows;
        std::vector<TNqIndexChainItem> chain;
        std::vector<std::int32_t> blocks;
        // An index with chain offset 0 gets an empty row list, chain and block list. This keeps
        // FChainBlocks and FChainItems aligned with FIndexDefs.
        if (entry.IndexChainOffset != 0) {
            const std::string what = "index '" + FIndexDefs[k].Name + "'";
            blocks = LoadChain(entry.IndexChainOffset, kNqIndexChainItemSize, raw, what);
            chain.resize(static_cast<std::size_t>(total));
            for (std::int32_t r = 0; r < total; ++r) {
                const std::uint8_t* p = raw.data() + std::int64_t{r} * kNqIndexChainItemSize;
                chain[r] = {GetLEInt32(p), GetLEInt32(p + 4)};
            }
            // A circular chain ends after as many steps as there are records.
            std::int32_t r = entry.IndexFirst;
            // r is range-checked before chain[r] is read, and -1 ends the walk. Deleted records
            // are left out of the rows, but their links are still followed.
            for (std::int32_t steps = 0; r != -1 && steps < total; ++steps) {
                if (r < 0 || r >= total)
                    FFile.Damaged("table '" + FName + "': " + what + " links to record " + std::to_string(r));
                if (FItems[r].Deleted == 0)
                    rows.push_back({FItems[r].DataOffset, r});
                r = chain[r].NextRecord;
            }
        }
        FChainBlocks.push_back(std::move(blocks));
        FChainItems.push_back(std::move(chain));
        FRowLists.push_back(std::move(rows));
    }
}

void TNqTableIO::CheckLoaded() const {
    if (FOpenCount == 0)
        throw ENqDBError("Table '" + FName + "' is not open");
    if (FStale)
        throw ENqDBError("Table '" + FName + "' could not be read back after a failed write; open it again");
}

int TNqTableIO::FieldIndex(const std::string& nameUtf8) const {
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
        if (SameTextIgnoringCase(FFieldDefs[i].Name, nameUtf8))
            return static_cast<int>(i);
    return -1;
}

const TRowList& TNqTableIO::RowList(int k) const {
    CheckLoaded();
    if (k < 0 || k >= static_cast<int>(FRowLists.size()))
        throw ENqDBError("Table '" + FName + "' has no index " + std::to_string(k - 1));
    return FRowLists[k];
}

const std::vector<std::int32_t>& TNqTableIO::IndexChainBlocks(int index) const {
    CheckLoaded();
    // Here index counts indexes from 0, unlike RowList, and at() throws std::out_of_range for a
    // number outside them.
    return FChainBlocks.at(static_cast<std::size_t>(index));
}

bool TNqTableIO::IsEncrypted(int field) const {
    // A field is encrypted, and a blob compressed, only when the file option is on and the field's
    // ProcessingMode is 0.
    return FFile.Options().Encrypted && FFieldDefs.at(static_cast<std::size_t>(field)).ProcessingMode == 0;
}

bool TNqTableIO::IsCompressed(int field) const {
    return FFile.Options().CompressBlobs &&
           FFieldDefs.at(static_cast<std::size_t>(field)).ProcessingMode == 0;
}

TNqRecord TNqTableIO::ReadRecord(const TRowEntry& entry, const std::vector<bool>* wanted) {
    CheckLoaded();
    TNqFileLock lock(FFile);
    // The whole record block is read, then each wanted non-blob slot is decoded and written back
    // over its stored bytes. A null wanted decodes every slot, and fields past the end of wanted
    // stay as stored.
    TNqRecord record{entry, FFile.ReadRecordBlock(entry.DataOffset, FRecordSize)};
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
        const auto& def = FFieldDefs[i];
        if (IsBlobFieldType(def.FieldType) || (wanted && (i >= wanted->size() || !(*wanted)[i])))
            continue;
        std::uint8_t* slot = record.Buffer.data() + def.SlotOffset;
        const TBytes value =
            FFile.DecodeSlot(slot, static_cast<std::size_t>(def.SlotSize), IsEncrypted(static_cast<int>(i)));
        std::copy(value.begin(), value.end(), slot);
    }
    return record;
}

TBytes TNqTableIO::ReadBlobField(const TNqRecord& record, int field) {
    CheckLoaded();
    const auto& def = FFieldDefs.at(static_cast<std::size_t>(field));
    if (!IsBlobFieldType(def.FieldType))
        throw ENqDBError("Field '" + def.Name + "' is not a blob field");
    TNqFileLock lock(FFile);
    // The blob's descriptor sits in the field's slot, so the record's data offset plus the slot
    // offset locates it.
    return FFile.ReadBlob(std::int64_t{record.Entry.DataOffset} + def.SlotOffset, IsCompressed(field),
                          IsEncrypted(field));
}

TBytes TNqTableIO::ReadFieldValue(std::int32_t recordIndex, int field) {
    CheckLoaded();
    // The index is checked against FItems alone, and the Deleted flag is not consulted.
    if (recordIndex < 0 || recordIndex >= static_cast<std::int32_t>(FItems.size()))
        throw ENqDBError("Table '" + FName + "' has no record " + std::to_string(recordIndex));
    const auto& def = FFieldDefs.at(static_cast<std::size_t>(field));
    const std::int64_t slot = std::int64_t{FItems[recordIndex].DataOffset} + def.SlotOffset;
    TNqFileLock lock(FFile);
    if (IsBlobFieldType(def.FieldType))
        return FFile.ReadBlob(slot, IsCompressed(field), IsEncrypted(field));
    // Only the field's slot is read from the file, not the whole record.
    const TBytes stored = FFile.ReadRecordBlock(slot, def.SlotSize);
    return FFile.DecodeSlot(stored.data(), stored.size(), IsEncrypted(field));
}
