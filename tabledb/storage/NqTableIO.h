#pragma once

// One table of an open database file: its header, field and index definitions, record table,
// index chains and the RowLists built from them, and the reading and writing of its records.
//
// The table borrows its TNqDBFileIO, which must stay open while the table is loaded. Structures are
// loaded when the open count goes from 0 to 1 and dropped when it returns to 0. Reading and writing
// run under the file's cross-process lock. Every write first looks, under the lock, whether another
// writer (another process, or another object of this process) has changed the file since the table was
// loaded or last written, and then reads the table again, so that it builds on what the file holds.

#include "FilterLocale.h"
#include "NqDBFileIO.h"
#include "NqFormat.h"
#include "NqTableDefs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One field of a record to write, in field order. An inactive field keeps what the record holds (zero
// in a new record). Value is the field's decoded slot (exactly its slot size) or a blob's content.
struct TNqFieldBuffer {
    bool Active = true;
    TBytes Value;
};
using TNqFieldBuffers = std::vector<TNqFieldBuffer>;

// Whether a writer asks for FlushFile after its writes.
enum class TNqFlush : bool { No = false, Yes = true };

// Where a key falls in an index's order. Position is where a new entry with that key goes (after the
// equal entry the search landed on); Found tells whether an equal entry was met, at FoundAt.
struct TNqKeyPosition {
    std::size_t Position = 0;
    bool Found = false;
    std::size_t FoundAt = 0;
};

// How keys are compared beyond what the index itself says.
struct TNqKeyMatch {
    int FieldCount = -1;         // compare only the leading key fields; -1: all of them
    bool PartialStrings = false; // a stored string matches when it starts with the key's text
};

class TNqTableIO {
public:
    TNqTableIO(TNqDBFileIO& file, std::string name);
    TNqTableIO(const TNqTableIO&) = delete;
    TNqTableIO& operator=(const TNqTableIO&) = delete;

    void OpenTable();
    void CloseTable();
    [[nodiscard]] bool IsLoaded() const { return FOpenCount > 0; }

    [[nodiscard]] const std::string& Name() const { return FName; }
    [[nodiscard]] TNqDBFileIO& File() { return FFile; }
    [[nodiscard]] int DirectoryIndex() const { return FDirectoryIndex; }
    [[nodiscard]] const TNqTableHeader& Header() const { return FHeader; }
    [[nodiscard]] const TNqFieldDefs& FieldDefs() const { return FFieldDefs; }
    [[nodiscard]] const TNqIndexDefs& IndexDefs() const { return FIndexDefs; }
    [[nodiscard]] std::int32_t RecordSize() const { return FRecordSize; }
    [[nodiscard]] int AutoIncField() const { return FAutoIncField; }
    [[nodiscard]] int FieldIndex(const std::string& nameUtf8) const; // -1 when absent

    // List 0: live records in record order; list k: live records of index k-1 in index order.
    [[nodiscard]] const TRowList& RowList(int k) const;
    [[nodiscard]] int RowListCount() const { return static_cast<int>(FRowLists.size()); }
    [[nodiscard]] const std::vector<TNqRecordTableItem>& RecordItems() const { return FItems; }
    [[nodiscard]] const std::vector<std::int32_t>& RecordTableBlocks() const { return FRecordBlocks; }
    [[nodiscard]] const std::vector<std::int32_t>& IndexChainBlocks(int index) const;

    // Slot transforms that apply to a field, from the file options and its processing mode.
    [[nodiscard]] bool IsEncrypted(int field) const;
    [[nodiscard]] bool IsCompressed(int field) const;

    // Reads a record with one read; decodes the requested fields (all when wanted is null).
    [[nodiscard]] TNqRecord ReadRecord(const TRowEntry& entry, const std::vector<bool>* wanted = nullptr);
    [[nodiscard]] TBytes ReadBlobField(const TNqRecord& record, int field);
    // The decoded value of one field of one record (a blob's content), as keys are compared.
    [[nodiscard]] TBytes ReadFieldValue(std::int32_t recordIndex, int field);

    // The locale keys are compared with, taken when the table is loaded.
    [[nodiscard]] locale_t KeyLocale();
    // Decodes one slot of a record that ReadRecord left undecoded.
    void DecodeField(TNqRecord& record, int field);

    // The position of a key (one value per field; only the index's key fields are looked at) in
    // rows, which must be in the order of index (0-based); RowList(index + 1) when rows is null.
    [[nodiscard]] TNqKeyPosition KeyPosition(const std::vector<TBytes>& values, int index,
                                             const TRowList* rows = nullptr, const TNqKeyMatch& match = {});
    // -1, 0 or 1 as the key of values sorts before, with or after the stored record of entry.
    [[nodiscard]] int CompareKey(const std::vector<TBytes>& values, int index, const TRowEntry& entry,
                                 const TNqKeyMatch& match = {});
    // Fails with "无效唯一字段值:'...'" when a primary or unique index already holds the key of values
    // in a record other than self.
    void CheckUnique(const std::vector<TBytes>& values, std::int32_t self = -1);

    // Appends a record in key order of every index after checking uniqueness; returns its record index.
    // An auto-increment value of 0 is replaced by the next one. A failed write leaves the file readable
    // and this table reloaded from it.
    std::int32_t AppendRecord(const TNqFieldBuffers& fields, TNqFlush flush = TNqFlush::No);
    // Rewrites the record at a position of RowList 0 and moves it in every index whose order changes.
    void ModifyRecord(const TNqFieldBuffers& fields, std::size_t position, TNqFlush flush = TNqFlush::No);

    // Chooses where a new record goes in an index's order: a position in that index's RowList.
    using TIndexPosition = std::function<std::size_t(int index, const TRowList& list)>;
    // Appends a record without looking at keys: values holds one entry per field, the slot bytes of a
    // non-blob field (exactly its slot size) or the content of a blob. Without a position rule every
    // index puts the record last. For building files whose order the caller already knows.
    std::int32_t AppendRecord(std::vector<TBytes> values, const TIndexPosition& position = {});
    // Marks the record at a position of RowList 0 deleted.
    void DeleteRecord(std::size_t position, TNqFlush flush = TNqFlush::No);

    // The record's values as written: decoded slots, blob contents.
    [[nodiscard]] std::vector<TBytes> RecordValues(const TRowEntry& entry);

private:
    void Load();
    void Unload();
    void BuildDefinitions();
    void ComputeSlots();
    [[nodiscard]] std::vector<std::int32_t> LoadChain(std::int32_t first, std::int64_t itemSize,
                                                      TBytes& items, const std::string& what);
    void BuildRowLists();
    void CheckLoaded() const;
    void WriteHeaderCounters(const TNqTableHeader& header);
    void Reload();
    // With the lock held: reads the table again when the file changed since FSeen (or when forced).
    void RefreshForWrite(bool force = false);
    // The position in RowList 0 of a record after a refresh; fails when it is gone.
    [[nodiscard]] std::size_t PositionOfRecord(std::int32_t record) const;
    // Whether the chain items the new record will be linked after still say what the file says.
    [[nodiscard]] bool PredecessorsCurrent(const std::vector<std::size_t>& positions);
    [[nodiscard]] std::vector<TBytes> CheckedValues(const TNqFieldBuffers& fields) const;
    std::int32_t AppendValues(std::vector<TBytes> values, const TIndexPosition& position, TNqFlush flush);
    void WriteAppend(std::vector<TBytes>& values, const std::vector<std::size_t>& positions);
    void WriteModify(const std::vector<TBytes>& values, const TNqFieldBuffers& fields, std::int32_t r);
    // Writes a blob at offset (the end of the file when negative), verifying it when the file asks
    // for that; returns its descriptor with the given area size (its own when 0).
    TNqBlobDescriptor WriteBlob(const TBytes& content, int field, std::int64_t offset, std::int32_t areaSize);
    void WriteChainItem(int index, std::int32_t record, const TNqIndexChainItem& item);
    void WriteRecordItem(std::int32_t record, const TNqRecordTableItem& item);
    void WriteNextBlock(std::int64_t block, std::int32_t next);
    void MoveInIndex(int index, std::int32_t record, std::size_t from, std::size_t to);
    [[noreturn]] void WriteFailed(const std::string& what, const std::exception& e);

    TNqDBFileIO& FFile;
    std::string FName;
    int FOpenCount = 0;
    int FDirectoryIndex = -1;
    TNqTableHeader FHeader;
    TNqFieldDefs FFieldDefs;
    TNqIndexDefs FIndexDefs;
    std::int32_t FRecordSize = 0;
    int FAutoIncField = -1;
    std::vector<std::int32_t> FRecordBlocks;
    std::vector<TNqRecordTableItem> FItems;
    std::vector<std::vector<std::int32_t>> FChainBlocks;
    std::vector<std::vector<TNqIndexChainItem>> FChainItems;
    std::vector<TRowList> FRowLists;
    bool FStale = false; // a failed write could not reload the table
    TNqFileStamp FSeen;  // the file as the loaded lists describe it
    std::optional<filter_detail::TFilterLocale> FKeyLocale;
};
