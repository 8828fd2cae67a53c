// Appending, changing and deleting records. New record-table blocks, index-chain blocks, record blocks
// and blob areas always go at the end of the file; a deleted record only gets its flag set.
//
// Writes are ordered so that the file stays readable if any of them fails: new structures are
// written where no reader looks yet, and only then made reachable, the table header's record total
// last but for the links of the new record into the index chains. After a failure the table is
// reloaded from the file, so the loaded lists always describe what the file holds.

#include "NqError.h"
#include "NqKeyCompare.h"
#include "NqTableIO.h"
#include "crypto/HashCrc32.h"

namespace {

// How often a blob is written when reading it back does not give the same content.
constexpr int kBlobWriteAttempts = 3;

TBytes ZeroBlock(std::int64_t size) {
    return TBytes(static_cast<std::size_t>(size), 0);
}

// The header fields writers change: a table whose header differs in any of them was written by another.
bool SameCounters(const TNqTableHeader& a, const TNqTableHeader& b) {
    // Index heads and chain offsets are compared too, so an index change by another writer counts
    // even when the record total stays the same.
    if (a.RecordTableOffset != b.RecordTableOffset || a.RecordTotal != b.RecordTotal ||
        a.AutoIncValue != b.AutoIncValue || a.IndexCount != b.IndexCount)
        return false;
    // The loop stops at kNqMaxIndexes, the size of the Indexes array, whatever IndexCount says.
    for (int k = 0; k < a.IndexCount && k < kNqMaxIndexes; ++k)
        if (a.Indexes[k].IndexChainOffset != b.Indexes[k].IndexChainOffset ||
            a.Indexes[k].IndexFirst != b.Indexes[k].IndexFirst)
            return false;
    return true;
}

} // namespace

// Unloading first means a failed Load never leaves old and new structures mixed. On failure
// everything is dropped and FStale records that the table could not be read again.
void TNqTableIO::Reload() {
    Unload();
    try {
        TNqFileLock lock(FFile);
        Load();
        FStale = false;
    } catch (...) {
        Unload();
        FStale = true;
    }
}

// force skips both checks; AppendValues uses it on its retry, after the chains were seen to
// differ.
void TNqTableIO::RefreshForWrite(bool force) {
    // Appends, new blocks and blobs grow the file; in-place changes of this process count in the stamp;
    // those of another process that move an index head or a counter show in the header.
    if (!force && FFile.Stamp() == FSeen && SameCounters(FFile.ReadTableHeader(FDirectoryIndex), FHeader))
        return;
    Reload();
    if (FStale)
        throw ENqDBError("Table '" + FName + "' could not be read again after another writer changed it");
}

// Searches by record index, because a reload may have changed the record's position.
std::size_t TNqTableIO::PositionOfRecord(std::int32_t record) const {
    const TRowList& rows = FRowLists[0];
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [record](const TRowEntry& e) { return e.RecordIndex == record; });
    if (at == rows.end())
        throw ENqDBError("Table '" + FName + "': record " + std::to_string(record) +
                         " was deleted by another writer");
    return static_cast<std::size_t>(at - rows.begin());
}

// For each index, this reads from the file the chain item that the new record will follow and
// compares it with the loaded copy. Position 0 has no predecessor and is skipped, and so is an
// index with no chain items.
bool TNqTableIO::PredecessorsCurrent(const std::vector<std::size_t>& positions) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (positions[k] == 0 || FChainItems[k].empty())
            continue;
        const std::int32_t q = FRowLists[k + 1][positions[k] - 1].RecordIndex;
        std::uint8_t raw[kNqIndexChainItemSize];
        // Each chain block starts with a 4-byte link to the next block, followed by fixed-size
        // items; record q is item q % kNqItemsPerBlock of block q / kNqItemsPerBlock.
        const std::int64_t block = FChainBlocks[k][q / kNqItemsPerBlock];
        FFile.ReadExact(block + 4 + (q % kNqItemsPerBlock) * kNqIndexChainItemSize, raw, sizeof raw,
                        "index chain item");
        if (GetLEInt32(raw) != FChainItems[k][q].RecordIndex ||
            GetLEInt32(raw + 4) != FChainItems[k][q].NextRecord)
            return false;
    }
    return true;
}

// The table is reloaded before the error is thrown, so the loaded lists match the file again, or
// FStale is set if they cannot.
void TNqTableIO::WriteFailed(const std::string& what, const std::exception& e) {
    Reload();
    throw ENqDBError("Table '" + FName + "': " + what + " failed: " + e.what());
}

// Checks the count of fields and the size of each non-blob value, and returns one value per field.
std::vector<TBytes> TNqTableIO::CheckedValues(const TNqFieldBuffers& fields) const {
    if (fields.size() != FFieldDefs.size())
        throw ENqDBError("Table '" + FName + "' has " + std::to_string(FFieldDefs.size()) + " fields, not " +
                         std::to_string(fields.size()));
    std::vector<TBytes> values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& def = FFieldDefs[i];
        const bool blob = IsBlobFieldType(def.FieldType);
        // An inactive non-blob field becomes a zeroed slot. An inactive blob keeps an empty value.
        if (!fields[i].Active) {
            if (!blob)
                values[i] = ZeroBlock(def.SlotSize);
            continue;
        }
        if (!blob && static_cast<std::int64_t>(fields[i].Value.size()) != def.SlotSize)
            throw ENqDBError("Value of field '" + def.Name + "' has " +
                             std::to_string(fields[i].Value.size()) + " bytes, its slot " +
                             std::to_string(def.SlotSize));
        values[i] = fields[i].Value;
    }
    return values;
}

// Writes only the record table offset, the record total and the auto-increment value, as three
// consecutive little-endian 32-bit values. Index heads and chain offsets need the full
// WriteTableHeader.
void TNqTableIO::WriteHeaderCounters(const TNqTableHeader& header) {
    std::uint8_t counters[12];
    PutLE32(counters, static_cast<std::uint32_t>(header.RecordTableOffset));
    PutLE32(counters + 4, static_cast<std::uint32_t>(header.RecordTotal));
    PutLE32(counters + 8, static_cast<std::uint32_t>(header.AutoIncValue));
    FFile.WriteAt(std::int64_t{FFile.Directory().TableHeaderOffset[FDirectoryIndex]} + 33, counters,
                  sizeof counters);
}

// With VerifyBlobs, the CRC of the plain content is compared with the CRC of what decodes from the
// bytes read back; a mismatch or a read error rewrites at the same offset, up to
// kBlobWriteAttempts times.
TNqBlobDescriptor TNqTableIO::WriteBlob(const TBytes& content, int field, std::int64_t offset,
                                        std::int32_t areaSize) {
    const bool compressed = IsCompressed(field), encrypted = IsEncrypted(field);
    const bool verify = FFile.Options().VerifyBlobs;
    const std::uint32_t crc = verify ? THash_CRC32::Digest(content) : 0;
    if (offset < 0)
        offset = FFile.FileSize();
    for (int attempt = 0; attempt < kBlobWriteAttempts; ++attempt) {
        TBytes stored = FFile.EncodeBlob(content, compressed, encrypted);
        // The stored size must fit the descriptor's 32-bit fields after being rounded up to its
        // area size.
        if (stored.size() > 0x7FFFFF00u)
            throw ENqDBError("Blob of field '" + FFieldDefs[field].Name + "' is too large");
        TNqBlobDescriptor descriptor;
        descriptor.BlobOffset = static_cast<std::int32_t>(offset);
        descriptor.BlobSize = static_cast<std::int32_t>(stored.size());
        // The bytes written are padded to the blob's own area size. The descriptor may record a
        // larger reused area passed in areaSize.
        const auto own = static_cast<std::int32_t>(BlobAreaSize(descriptor.BlobSize));
        descriptor.AreaSize = areaSize > 0 ? areaSize : own;
        stored.resize(static_cast<std::size_t>(own), 0);
        FFile.WriteAt(offset, stored);
        if (!verify)
            return descriptor;
        bool same = false;
        try {
            TBytes back(static_cast<std::size_t>(descriptor.BlobSize));
            FFile.ReadExact(offset, back.data(), back.size(), "blob");
            same = THash_CRC32::Digest(FFile.DecodeBlob(back, compressed, encrypted)) == crc;
        } catch (const std::exception&) {
            same = false;
        }
        if (same)
            return descriptor;
    }
    throw ENqDBError("Blob of field '" + FFieldDefs[field].Name + "' in table '" + FName +
                     "' reads back differently after " + std::to_string(kBlobWriteAttempts) + " writes");
}

// The item's position is derived from record in the same way as in PredecessorsCurrent; this
// writes only the file, not FChainItems.
void TNqTableIO::WriteChainItem(int index, std::int32_t record, const TNqIndexChainItem& item) {
    std::uint8_t raw[kNqIndexChainItemSize];
    PutLE32(raw, static_cast<std::uint32_t>(item.RecordIndex));
    PutLE32(raw + 4, static_cast<std::uint32_t>(item.NextRecord));
    const std::int64_t block = FChainBlocks[index][record / kNqItemsPerBlock];
    FFile.WriteAt(block + 4 + (record % kNqItemsPerBlock) * kNqIndexChainItemSize, raw, sizeof raw);
}

// A record table item is a 32-bit data offset followed by the deleted flag byte.
void TNqTableIO::WriteRecordItem(std::int32_t record, const TNqRecordTableItem& item) {
    std::uint8_t raw[kNqRecordTableItemSize];
    PutLE32(raw, static_cast<std::uint32_t>(item.DataOffset));
    raw[4] = item.Deleted;
    const std::int64_t block = FRecordBlocks[record / kNqItemsPerBlock];
    FFile.WriteAt(block + 4 + (record % kNqItemsPerBlock) * kNqRecordTableItemSize, raw, sizeof raw);
}

// Sets the 4-byte link at the start of a block to the offset of the next block.
void TNqTableIO::WriteNextBlock(std::int64_t block, std::int32_t next) {
    std::uint8_t raw[4];
    PutLE32(raw, static_cast<std::uint32_t>(next));
    FFile.WriteAt(block, raw, sizeof raw);
}

// Values go through CheckedValues like field buffers, so slot sizes are checked. Without a
// position rule, every index puts the record last. A position rule also turns off CheckUnique in
// AppendValues.
std::int32_t TNqTableIO::AppendRecord(std::vector<TBytes> values, const TIndexPosition& position) {
    CheckLoaded();
    TNqFieldBuffers fields;
    for (auto& value : values)
        fields.push_back({true, std::move(value)});
    values = CheckedValues(fields);
    const TIndexPosition last = [](int, const TRowList& rows) { return rows.size(); };
    return AppendValues(std::move(values), position ? position : last, TNqFlush::No);
}

std::int32_t TNqTableIO::AppendRecord(const TNqFieldBuffers& fields, TNqFlush flush) {
    CheckLoaded();
    return AppendValues(CheckedValues(fields), {}, flush);
}

// Holds the lock over the refresh, the checks and all the writes. The loop makes at most two
// passes: the second runs only when the chain predecessors changed on the first, and fails if they
// change again.
std::int32_t TNqTableIO::AppendValues(std::vector<TBytes> values, const TIndexPosition& position,
                                      TNqFlush flush) {
    TNqFileLock lock(FFile);
    // given keeps the caller's values, so each pass starts again from them, with the
    // auto-increment slot not yet filled in.
    const std::vector<TBytes> given = values;
    for (int attempt = 0;; ++attempt) {
        RefreshForWrite(attempt > 0);
        // 0x7FFFFFFF is the largest int32, so the next record index would overflow.
        if (FHeader.RecordTotal == 0x7FFFFFFF)
            throw ENqDBError("Table '" + FName + "' is full");
        const std::int32_t r = FHeader.RecordTotal;
        // Every index must have exactly one chain item per record and just enough blocks for them.
        // Example: with r records that is (r + kNqItemsPerBlock - 1) / kNqItemsPerBlock blocks,
        // which is 0 when r is 0.
        for (std::size_t k = 0; k < FIndexDefs.size(); ++k)
            if (FChainBlocks[k].size() !=
                    static_cast<std::size_t>((r + kNqItemsPerBlock - 1) / kNqItemsPerBlock) ||
                FChainItems[k].size() != static_cast<std::size_t>(r))
                FFile.Damaged("table '" + FName + "': index '" + FIndexDefs[k].Name +
                              "' has no chain for its records");

        values = given;
        // Only a zero auto-increment value is replaced, with the header's value plus one. A
        // nonzero value is kept, and WriteAppend raises the header's counter to it if it is
        // larger.
        if (FAutoIncField >= 0) {
            TBytes& slot = values[FAutoIncField];
            std::int32_t value = GetLEInt32(slot.data());
            if (value == 0) {
                value = FHeader.AutoIncValue + 1;
                PutLE32(slot.data(), static_cast<std::uint32_t>(value));
            }
        }
        // Keyed appends check and place the record before anything is written.
        if (!position)
            CheckUnique(values);
        // A position rule's answer is clamped to the list size, so a rule that returns more than
        // the list size still means last.
        std::vector<std::size_t> positions(FIndexDefs.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const TRowList& rows = FRowLists[k + 1];
            positions[k] = std::min(position ? position(static_cast<int>(k), rows)
                                             : KeyPosition(values, static_cast<int>(k)).Position,
                                    rows.size());
        }
        // Another process may have relinked records in place, which neither the size nor the header shows.
        if (!PredecessorsCurrent(positions)) {
            if (attempt == 0)
                continue;
            FFile.Damaged("table '" + FName + "': its index chains change while it is locked");
        }
        WriteAppend(values, positions);
        // FSeen is taken after this object's own writes, so the next write does not mistake them
        // for another writer's.
        FSeen = FFile.Stamp();
        if (flush == TNqFlush::Yes)
            FFile.FlushFile();
        return r;
    }
}

// Order of the writes: the record table block if needed, the record and its blobs, the chain
// blocks, the record table item, the new chain items, the block links, then the header. Only after
// the header are the predecessors linked to the new record.
void TNqTableIO::WriteAppend(std::vector<TBytes>& values, const std::vector<std::size_t>& positions) {
    const std::int32_t r = FHeader.RecordTotal;
    const std::size_t indexCount = FIndexDefs.size();

    TNqTableHeader header = FHeader;
    header.RecordTotal = r + 1;
    if (FAutoIncField >= 0)
        header.AutoIncValue = std::max(header.AutoIncValue, GetLEInt32(values[FAutoIncField].data()));
    // A new set of blocks starts when r is a multiple of kNqItemsPerBlock, e.g. for record 0 or
    // the first record past a full block.
    const bool newBlock = r % kNqItemsPerBlock == 0;
    std::int32_t recordBlock = 0;
    std::vector<std::int32_t> chainBlocks(indexCount, 0);
    std::vector<TNqIndexChainItem> items(indexCount, {r, -1});
    // The first record sets the record table and chain offsets and the index heads, which
    // WriteHeaderCounters does not write.
    bool headerChanged = r == 0;
    const char* step = "";
    std::int64_t dataOffset = 0;
    try {
        const std::int64_t end = FFile.FileSize();
        dataOffset = end;
        if (newBlock) {
            step = "record table block";
            // In a new block, the record's data follows the block, and the block's first item
            // already holds its data offset with the deleted flag zero.
            dataOffset = end + kNqRecordTableBlockSize;
            TBytes block = ZeroBlock(kNqRecordTableBlockSize);
            PutLE32(block.data() + 4, static_cast<std::uint32_t>(dataOffset));
            FFile.WriteAt(end, block);
            recordBlock = static_cast<std::int32_t>(end);
        }

        step = "record";
        TBytes record = ZeroBlock(FRecordSize);
        FFile.WriteAt(dataOffset, record); // reserves the record's bytes before the blobs follow it
        for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
            const auto& def = FFieldDefs[i];
            std::uint8_t* slot = record.data() + def.SlotOffset;
            if (IsBlobFieldType(def.FieldType)) {
                // Blobs are appended after the reserved record bytes. Each slot receives the
                // descriptor that WriteBlob returns.
                WriteBlob(values[i], static_cast<int>(i), -1, 0).Serialize(slot);
            } else {
                const TBytes stored =
                    FFile.EncodeSlot(values[i].data(), values[i].size(), IsEncrypted(static_cast<int>(i)));
                std::copy(stored.begin(), stored.end(), slot);
            }
        }
        FFile.WriteAt(dataOffset, record);

        step = "index chain blocks";
        if (newBlock)
            for (std::size_t k = 0; k < indexCount; ++k)
                chainBlocks[k] = static_cast<std::int32_t>(FFile.Append(ZeroBlock(kNqIndexChainBlockSize)));
        step = "record table item";
        // In a new block the item was already written with the block itself.
        if (!newBlock)
            WriteRecordItem(r, {static_cast<std::int32_t>(dataOffset), 0});

        // The new record's chain items, still beyond the record total.
        step = "index chain items";
        // A new record follows the chain predecessor at its position and takes that predecessor's
        // NextRecord. At position 0 it becomes the index head and points at the old head.
        for (std::size_t k = 0; k < indexCount; ++k) {
            const std::size_t p = positions[k];
            if (r == 0) {
                header.Indexes[k].IndexFirst = 0; // a table that never had a record: record 0 is the head
            } else if (p > 0) {
                items[k].NextRecord = FChainItems[k][FRowLists[k + 1][p - 1].RecordIndex].NextRecord;
            } else {
                items[k].NextRecord = header.Indexes[k].IndexFirst;
                header.Indexes[k].IndexFirst = r;
                headerChanged = true;
            }
            // In a new block, the record is item 0, right after the block's 4-byte link.
            if (newBlock) {
                std::uint8_t raw[kNqIndexChainItemSize];
                PutLE32(raw, static_cast<std::uint32_t>(items[k].RecordIndex));
                PutLE32(raw + 4, static_cast<std::uint32_t>(items[k].NextRecord));
                FFile.WriteAt(std::int64_t{chainBlocks[k]} + 4, raw, sizeof raw);
            } else {
                WriteChainItem(static_cast<int>(k), r, items[k]);
            }
        }

        step = "block links";
        // The first record has no earlier block to link from; its blocks are reached through the
        // header offsets set below.
        if (newBlock && r > 0) {
            WriteNextBlock(FRecordBlocks.back(), recordBlock);
            for (std::size_t k = 0; k < indexCount; ++k)
                WriteNextBlock(FChainBlocks[k].back(), chainBlocks[k]);
        }
        if (r == 0) {
            header.RecordTableOffset = recordBlock;
            for (std::size_t k = 0; k < indexCount; ++k)
                header.Indexes[k].IndexChainOffset = chainBlocks[k];
        }

        // The record becomes part of the table here.
        step = "table header";
        // Writing the header makes the record part of the table. The loaded structures are updated
        // only after this succeeds.
        if (headerChanged)
            FFile.WriteTableHeader(FDirectoryIndex, header);
        else
            WriteHeaderCounters(header);
        FHeader = header;
        FItems.push_back({static_cast<std::int32_t>(dataOffset), 0});
        if (newBlock)
            FRecordBlocks.push_back(recordBlock);
        for (std::size_t k = 0; k < indexCount; ++k) {
            if (newBlock)
                FChainBlocks[k].push_back(chainBlocks[k]);
            FChainItems[k].push_back(items[k]);
        }

        // Predecessors now point at the new record. A predecessor found at position 0 does not
        // exist, since that case was made the head through the header.
        step = "index links";
        for (std::size_t k = 0; k < indexCount; ++k)
            if (r > 0 && positions[k] > 0) {
                const std::int32_t q = FRowLists[k + 1][positions[k] - 1].RecordIndex;
                TNqIndexChainItem item = FChainItems[k][q];
                item.NextRecord = r;
                WriteChainItem(static_cast<int>(k), q, item);
                FChainItems[k][q] = item;
            }
    } catch (const std::exception& e) {
        WriteFailed("appending record " + std::to_string(r) + " (writing the " + step + ")", e);
    }
    // The row lists are changed only after every write succeeded, because WriteFailed always
    // throws.
    const TRowEntry entry{static_cast<std::int32_t>(dataOffset), r};
    FRowLists[0].push_back(entry);
    for (std::size_t k = 0; k < indexCount; ++k)
        FRowLists[k + 1].insert(FRowLists[k + 1].begin() + static_cast<long>(positions[k]), entry);
}

// Decodes all fields: non-blob fields as their slot bytes, blob fields as their content.
std::vector<TBytes> TNqTableIO::RecordValues(const TRowEntry& entry) {
    TNqRecord record = ReadRecord(entry);
    std::vector<TBytes> values(FFieldDefs.size());
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
        const auto& def = FFieldDefs[i];
        if (IsBlobFieldType(def.FieldType))
            values[i] = ReadBlobField(record, static_cast<int>(i));
        else
            values[i].assign(record.Buffer.begin() + def.SlotOffset,
                             record.Buffer.begin() + def.SlotOffset + def.SlotSize);
    }
    return values;
}

// The record index is taken before the refresh, because a reload may move or remove the record;
// PositionOfRecord finds it again or fails.
void TNqTableIO::ModifyRecord(const TNqFieldBuffers& fields, std::size_t position, TNqFlush flush) {
    CheckLoaded();
    if (position >= FRowLists[0].size())
        throw ENqDBError("Table '" + FName + "' has no row " + std::to_string(position));
    std::vector<TBytes> values = CheckedValues(fields);
    TNqFileLock lock(FFile);
    const std::int32_t record = FRowLists[0][position].RecordIndex;
    RefreshForWrite();
    const TRowEntry entry = FRowLists[0][PositionOfRecord(record)];
    // Fields that keep their value take part in the keys with what the record holds.
    const std::vector<TBytes> stored = RecordValues(entry);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!fields[i].Active)
            values[i] = stored[i];
    CheckUnique(values, entry.RecordIndex);
    try {
        WriteModify(values, fields, entry.RecordIndex);
    } catch (const std::exception& e) {
        WriteFailed("changing record " + std::to_string(entry.RecordIndex), e);
    }
    FSeen = FFile.Stamp();
    if (flush == TNqFlush::Yes)
        FFile.FlushFile();
}

// Reads the encoded record, overwrites only active slots, writes the record back, then moves the
// record in each index whose key order changed.
void TNqTableIO::WriteModify(const std::vector<TBytes>& values, const TNqFieldBuffers& fields,
                             std::int32_t r) {
    const std::int64_t dataOffset = FItems[r].DataOffset;
    TBytes record = FFile.ReadRecordBlock(dataOffset, FRecordSize);
    bool autoIncRaised = false;
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
        if (!fields[i].Active)
            continue;
        const auto& def = FFieldDefs[i];
        const int field = static_cast<int>(i);
        std::uint8_t* slot = record.data() + def.SlotOffset;
        if (IsBlobFieldType(def.FieldType)) {
            const TNqBlobDescriptor old = TNqBlobDescriptor::Parse(slot);
            const std::int64_t length = static_cast<std::int64_t>(
                FFile.EncodeBlob(values[i], IsCompressed(field), IsEncrypted(field)).size());
            // An old blob area is used only if it lies inside the data region and the file.
            const bool oldArea = old.BlobOffset >= kNqDataStart && old.AreaSize > 0 &&
                                 std::int64_t{old.BlobOffset} + old.AreaSize <= FFile.FileSize();
            std::int64_t offset = -1;
            std::int32_t area = 0;
            // A new blob that fits the old area is written in place and keeps that area's size. An
            // old area at the very end of the file is overwritten from its offset and may grow.
            // Otherwise the blob is appended.
            if (oldArea && length < old.AreaSize && BlobAreaSize(length) <= old.AreaSize) {
                offset = old.BlobOffset;
                area = old.AreaSize;
            } else if (oldArea && std::int64_t{old.BlobOffset} + old.AreaSize == FFile.FileSize()) {
                offset = old.BlobOffset;
            }
            TNqBlobDescriptor written = WriteBlob(values[i], field, offset, area);
            // Reserved is copied from the old descriptor so that rewriting the blob leaves it
            // unchanged.
            written.Reserved = old.Reserved;
            written.Serialize(slot);
            continue;
        }
        // An explicit auto-increment value above the counter raises it, so a later zero value is
        // not given the same number.
        if (def.FieldType == ftAutoInc) {
            const std::int32_t value = GetLEInt32(values[i].data());
            if (value > FHeader.AutoIncValue) {
                FHeader.AutoIncValue = value;
                autoIncRaised = true;
            }
        }
        const TBytes encoded = FFile.EncodeSlot(values[i].data(), values[i].size(), IsEncrypted(field));
        std::copy(encoded.begin(), encoded.end(), slot);
    }
    FFile.WriteAt(dataOffset, record);
    if (autoIncRaised)
        WriteHeaderCounters(FHeader);

    // Each index is handled with the others' lists already current, so the rows of this index
    // still hold the record at its old place.
    for (std::size_t k = 0; k < FIndexDefs.size(); ++k) {
        TRowList& rows = FRowLists[k + 1];
        const auto at =
            std::find_if(rows.begin(), rows.end(), [r](const TRowEntry& e) { return e.RecordIndex == r; });
        if (at == rows.end())
            continue; // an index without a chain lists nothing
        const auto from = static_cast<std::size_t>(at - rows.begin());
        const TRowEntry entry = *at;
        // The new place is searched among the other records only, so the record is not compared
        // with its own old key.
        TRowList remaining = rows;
        remaining.erase(remaining.begin() + static_cast<long>(from));
        const std::size_t to = KeyPosition(values, static_cast<int>(k), &remaining).Position;
        if (to == from)
            continue;
        MoveInIndex(static_cast<int>(k), r, from, to);
        rows.erase(rows.begin() + static_cast<long>(from));
        rows.insert(rows.begin() + static_cast<long>(to), entry);
    }
}

// Unlinks the record from its chain, then relinks it after the record that precedes its new place.
// Each change is written at once, and FChainItems and the header are kept in step with the file.
void TNqTableIO::MoveInIndex(int index, std::int32_t r, std::size_t from, std::size_t to) {
    auto& chain = FChainItems[index];
    auto& head = FHeader.Indexes[index].IndexFirst;
    const TRowList& rows = FRowLists[index + 1];
    const std::int32_t total = FHeader.RecordTotal;
    auto valid = [&](std::int32_t x) { return x >= 0 && x < total; };

    // The chain predecessor may be a deleted record, which stays linked but is in no list.
    std::int32_t predecessor = -1;
    // The predecessor is looked for when the record is not at position 0, or when it is not the
    // head because deleted records come before it.
    if (from > 0 || head != r) {
        std::int32_t x = from > 0 ? rows[from - 1].RecordIndex : head;
        // The walk starts at the row just before the record, or at the head, and follows
        // NextRecord. It gives up after RecordTotal steps or on an index out of range, so a cycle
        // cannot loop forever.
        for (std::int32_t steps = 0; valid(x) && chain[x].NextRecord != r; ++steps) {
            if (steps >= total)
                x = -1;
            else
                x = chain[x].NextRecord;
        }
        if (!valid(x))
            FFile.Damaged("table '" + FName + "': index '" + FIndexDefs[index].Name +
                          "' does not link record " + std::to_string(r));
        predecessor = x;
    }
    if (predecessor < 0) {
        head = chain[r].NextRecord;
        FFile.WriteTableHeader(FDirectoryIndex, FHeader);
    } else {
        chain[predecessor].NextRecord = chain[r].NextRecord;
        WriteChainItem(index, predecessor, chain[predecessor]);
    }

    // Linked after the entry that precedes its new place among the other records.
    // to counts positions without the record; rows still holds it at from.
    if (to > 0) {
        // Example: rows [A,R,B,C] with R at from 1, and the remaining list [A,B,C] with to 3. Then
        // to-1 is 2, which is not below from, so at is 3 and R is linked after C. When to-1 is
        // below from, the row index is the same in both lists.
        const std::size_t at = to - 1 < from ? to - 1 : to;
        const std::int32_t q = rows[at].RecordIndex;
        chain[r].NextRecord = chain[q].NextRecord;
        WriteChainItem(index, r, chain[r]);
        chain[q].NextRecord = r;
        WriteChainItem(index, q, chain[q]);
    } else {
        chain[r].NextRecord = head;
        WriteChainItem(index, r, chain[r]);
        head = r;
        FFile.WriteTableHeader(FDirectoryIndex, FHeader);
    }
}

// Only the deleted flag of the record table item is written. The record stays in its chains, and
// its data and blobs are left where they are.
void TNqTableIO::DeleteRecord(std::size_t position, TNqFlush flush) {
    CheckLoaded();
    const TRowList& records = FRowLists[0];
    if (position >= records.size())
        throw ENqDBError("Table '" + FName + "' has no row " + std::to_string(position));
    const std::int32_t r = records[position].RecordIndex;
    TNqFileLock lock(FFile);
    RefreshForWrite();
    (void)PositionOfRecord(r);
    try {
        WriteRecordItem(r, {FItems[r].DataOffset, 1});
    } catch (const std::exception& e) {
        WriteFailed("deleting record " + std::to_string(r), e);
    }
    FSeen = FFile.Stamp();
    FItems[r].Deleted = 1;
    // The record is removed from every RowList, including the index lists that follow its
    // still-linked chain.
    for (auto& rows : FRowLists)
        std::erase_if(rows, [r](const TRowEntry& e) { return e.RecordIndex == r; });
    if (flush == TNqFlush::Yes)
        FFile.FlushFile();
}
