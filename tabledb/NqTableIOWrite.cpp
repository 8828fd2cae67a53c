// Appending and deleting records. New record-table blocks, index-chain blocks, record blocks and
// blob areas always go at the end of the file; a deleted record only gets its flag set.

#include "NqError.h"
#include "NqTableIO.h"
#include "crypto/HashCrc32.h"

namespace {

// How often a blob is rewritten when reading it back does not give the same content.
constexpr int kBlobWriteAttempts = 3;

// A zero-filled buffer, used for new record-table and chain blocks and to reserve a record's
// bytes.
TBytes ZeroBlock(std::int64_t size) {
    return TBytes(static_cast<std::size_t>(size), 0);
}

} // namespace

// Writes the record-table offset, the record total and the auto-increment value as 12
// little-endian bytes, starting 33 bytes into the table's header on disk. Callers update FHeader
// first.
void TNqTableIO::WriteHeaderCounters() {
    std::uint8_t counters[12];
    PutLE32(counters, static_cast<std::uint32_t>(FHeader.RecordTableOffset));
    PutLE32(counters + 4, static_cast<std::uint32_t>(FHeader.RecordTotal));
    PutLE32(counters + 8, static_cast<std::uint32_t>(FHeader.AutoIncValue));
    FFile.WriteAt(std::int64_t{FFile.Directory().TableHeaderOffset[FDirectoryIndex]} + 33, counters,
                  sizeof counters);
}

// Encodes the content (compressed and/or encrypted as the field requires), pads it with zeros to
// BlobAreaSize and appends it at the end of the file. With VerifyBlobs set, the encoded bytes are
// read back, decoded and checked against the CRC-32 of the original content. An ENqDBError during
// that read counts as a mismatch, and the next attempt appends a fresh area.
TNqBlobDescriptor TNqTableIO::StoreBlob(const TBytes& content, int field) {
    const bool compressed = IsCompressed(field), encrypted = IsEncrypted(field);
    const bool verify = FFile.Options().VerifyBlobs;
    const std::uint32_t crc = verify ? THash_CRC32::Digest(content) : 0;
    for (int attempt = 0; attempt < kBlobWriteAttempts; ++attempt) {
        TBytes stored = FFile.EncodeBlob(content, compressed, encrypted);
        TNqBlobDescriptor descriptor;
        descriptor.BlobSize = static_cast<std::int32_t>(stored.size());
        descriptor.AreaSize = static_cast<std::int32_t>(BlobAreaSize(descriptor.BlobSize));
        stored.resize(static_cast<std::size_t>(descriptor.AreaSize), 0);
        descriptor.BlobOffset = static_cast<std::int32_t>(FFile.Append(stored));
        if (!verify)
            return descriptor;
        TBytes back(static_cast<std::size_t>(descriptor.BlobSize));
        bool same = false;
        try {
            FFile.ReadExact(descriptor.BlobOffset, back.data(), back.size(), "blob");
            same = THash_CRC32::Digest(FFile.DecodeBlob(back, compressed, encrypted)) == crc;
        } catch (const ENqDBError&) {
            same = false;
        }
        if (same)
            return descriptor;
    }
    throw ENqDBError("Blob of field '" + FFieldDefs[field].Name + "' in table '" + FName +
                     "' reads back differently after " + std::to_string(kBlobWriteAttempts) + " writes");
}

void TNqTableIO::WriteChainItem(int index, std::int32_t record) {
    const auto& item = FChainItems[index][record];
    std::uint8_t raw[kNqIndexChainItemSize];
    PutLE32(raw, static_cast<std::uint32_t>(item.RecordIndex));
    PutLE32(raw + 4, static_cast<std::uint32_t>(item.NextRecord));
    // Each chain block starts with a 4-byte link to the next block. A record's item is therefore
    // at block + 4 + (record % kNqItemsPerBlock) × item size, in block record / kNqItemsPerBlock.
    const std::int64_t block = FChainBlocks[index][record / kNqItemsPerBlock];
    FFile.WriteAt(block + 4 + (record % kNqItemsPerBlock) * kNqIndexChainItemSize, raw, sizeof raw);
}

// Precondition: the index holds exactly r chain items in memory and just enough blocks for them,
// so r is the next record. Otherwise the file is reported damaged.
void TNqTableIO::LinkIntoIndex(int index, std::int32_t r, std::size_t position) {
    auto& entry = FHeader.Indexes[index];
    auto& blocks = FChainBlocks[index];
    auto& chain = FChainItems[index];
    TRowList& rows = FRowLists[index + 1];
    if (blocks.size() != static_cast<std::size_t>((r + kNqItemsPerBlock - 1) / kNqItemsPerBlock) ||
        chain.size() != static_cast<std::size_t>(r))
        FFile.Damaged("table '" + FName + "': index '" + FIndexDefs[index].Name +
                      "' has no chain for its records");

    bool headerChanged = false;
    // The new item starts a block. The first block becomes the index's chain offset in the header;
    // later blocks are linked from the previous block's first 4 bytes.
    if (r % kNqItemsPerBlock == 0) {
        const auto block = static_cast<std::int32_t>(FFile.Append(ZeroBlock(kNqIndexChainBlockSize)));
        if (r == 0) {
            entry.IndexChainOffset = block;
            headerChanged = true;
        } else {
            std::uint8_t next[4];
            PutLE32(next, static_cast<std::uint32_t>(block));
            FFile.WriteAt(blocks.back(), next, sizeof next);
        }
        blocks.push_back(block);
    }

    position = std::min(position, rows.size());
    // A NextRecord of -1 ends the chain.
    chain.push_back({r, -1});
    if (r == 0) {
        // A table that never had a record has IndexFirst 0, so record 0 is already the head.
    } else if (position > 0) {
        const std::int32_t q = rows[position - 1].RecordIndex;
        chain[r].NextRecord = chain[q].NextRecord;
        chain[q].NextRecord = r;
        WriteChainItem(index, q);
    } else {
        // Position 0 makes the new record the head, which changes IndexFirst in the header.
        chain[r].NextRecord = entry.IndexFirst;
        entry.IndexFirst = r;
        headerChanged = true;
    }
    WriteChainItem(index, r);
    // The header is written only when the chain offset or the head changed.
    if (headerChanged)
        FFile.WriteTableHeader(FDirectoryIndex, FHeader);
    rows.insert(rows.begin() + static_cast<long>(position), {FItems[r].DataOffset, r});
}

// values is taken by copy because the auto-increment slot may be filled in. All checks run before
// the lock and before any write.
std::int32_t TNqTableIO::AppendRecord(std::vector<TBytes> values, const TIndexPosition& position) {
    CheckLoaded();
    if (values.size() != FFieldDefs.size())
        throw ENqDBError("Table '" + FName + "' has " + std::to_string(FFieldDefs.size()) + " fields, not " +
                         std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!IsBlobFieldType(FFieldDefs[i].FieldType) &&
            static_cast<std::int64_t>(values[i].size()) != FFieldDefs[i].SlotSize)
            throw ENqDBError("Value of field '" + FFieldDefs[i].Name + "' has " +
                             std::to_string(values[i].size()) + " bytes, its slot " +
                             std::to_string(FFieldDefs[i].SlotSize));
    if (FHeader.RecordTotal == 0x7FFFFFFF)
        throw ENqDBError("Table '" + FName + "' is full");

    TNqFileLock lock(FFile);
    // A zero value is replaced by the counter plus one, and the counter never goes down. For
    // example, with the counter at 7: 0 becomes 8 and sets the counter to 8; 20 stays and sets it
    // to 20; 5 stays and leaves it at 7.
    if (FAutoIncField >= 0) {
        TBytes& slot = values[FAutoIncField];
        std::int32_t value = GetLEInt32(slot.data());
        if (value == 0) {
            value = FHeader.AutoIncValue + 1;
            PutLE32(slot.data(), static_cast<std::uint32_t>(value));
        }
        FHeader.AutoIncValue = std::max(FHeader.AutoIncValue, value);
    }

    const std::int32_t r = FHeader.RecordTotal;
    const std::int64_t end = FFile.FileSize();
    std::int64_t dataOffset = end;
    if (r % kNqItemsPerBlock == 0) {
        // The last block is full (or there is none): a new block, the data right after it.
        dataOffset = end + kNqRecordTableBlockSize;
        TBytes block = ZeroBlock(kNqRecordTableBlockSize);
        // The block's first item, just after the 4-byte link, gets the data offset; its deleted
        // byte stays 0.
        PutLE32(block.data() + 4, static_cast<std::uint32_t>(dataOffset));
        FFile.WriteAt(end, block);
        if (r == 0) {
            FHeader.RecordTableOffset = static_cast<std::int32_t>(end);
        } else {
            std::uint8_t next[4];
            PutLE32(next, static_cast<std::uint32_t>(end));
            FFile.WriteAt(FRecordBlocks.back(), next, sizeof next);
        }
        FRecordBlocks.push_back(static_cast<std::int32_t>(end));
    } else {
        // Otherwise the item goes into the next slot of the last block, and the data starts at the
        // current end of the file.
        std::uint8_t item[kNqRecordTableItemSize] = {};
        PutLE32(item, static_cast<std::uint32_t>(dataOffset));
        FFile.WriteAt(FRecordBlocks.back() + 4 + (r % kNqItemsPerBlock) * kNqRecordTableItemSize, item,
                      sizeof item);
    }
    FHeader.RecordTotal = r + 1;
    WriteHeaderCounters();

    // Reserve the record's bytes before the blobs go after them.
    TBytes record = ZeroBlock(FRecordSize);
    FFile.WriteAt(dataOffset, record);
    // Slots are filled in memory. A blob field's slot holds the serialized descriptor of its
    // stored content; any other slot holds the value encoded by EncodeSlot, encrypted when the
    // field requires it.
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i) {
        const auto& def = FFieldDefs[i];
        std::uint8_t* slot = record.data() + def.SlotOffset;
        if (IsBlobFieldType(def.FieldType)) {
            StoreBlob(values[i], static_cast<int>(i)).Serialize(slot);
        } else {
            const TBytes stored =
                FFile.EncodeSlot(values[i].data(), values[i].size(), IsEncrypted(static_cast<int>(i)));
            std::copy(stored.begin(), stored.end(), slot);
        }
    }
    // This second write replaces the reserved zeros with the finished record.
    FFile.WriteAt(dataOffset, record);

    FItems.push_back({static_cast<std::int32_t>(dataOffset), 0});
    FRowLists[0].push_back({static_cast<std::int32_t>(dataOffset), r});
    // Each index asks the position rule for a place in its own RowList; without a rule, the record
    // goes last.
    for (std::size_t k = 0; k < FIndexDefs.size(); ++k) {
        const std::size_t p =
            position ? position(static_cast<int>(k), FRowLists[k + 1]) : FRowLists[k + 1].size();
        LinkIntoIndex(static_cast<int>(k), r, p);
    }
    return r;
}

// position is a place in RowList 0, not a record index; after deletions, the two differ.
void TNqTableIO::DeleteRecord(std::size_t position) {
    CheckLoaded();
    TRowList& records = FRowLists[0];
    if (position >= records.size())
        throw ENqDBError("Table '" + FName + "' has no row " + std::to_string(position));
    const std::int32_t r = records[position].RecordIndex;
    TNqFileLock lock(FFile);
    const std::uint8_t deleted = 1;
    // The deleted flag is the byte 4 bytes into the record's item, right after its data offset.
    FFile.WriteAt(FRecordBlocks[r / kNqItemsPerBlock] + 4 + (r % kNqItemsPerBlock) * kNqRecordTableItemSize +
                      4,
                  &deleted, 1);
    FItems[r].Deleted = 1;
    // The record is removed from every RowList, including the index orders, while the chains on
    // disk stay unchanged.
    for (auto& rows : FRowLists)
        std::erase_if(rows, [r](const TRowEntry& e) { return e.RecordIndex == r; });
}
