#pragma once

// One table of an open database file: its header, field and index definitions, record table,
// index chains and the RowLists built from them, and the reading and writing of its records.
//
// The table borrows its TNqDBFileIO, which must stay open while the table is loaded. Structures are
// loaded when the open count goes from 0 to 1 and dropped when it returns to 0. Reading and writing
// run under the file's cross-process lock.

#include "NqDBFileIO.h"
#include "NqFormat.h"
#include "NqTableDefs.h"

#include <functional>
#include <string>
#include <vector>

class TNqTableIO {
public:
    TNqTableIO(TNqDBFileIO& file, std::string name);
    TNqTableIO(const TNqTableIO&) = delete;
    TNqTableIO& operator=(const TNqTableIO&) = delete;

    void OpenTable();
    void CloseTable();
    [[nodiscard]] bool IsLoaded() const { return FOpenCount > 0; }

    [[nodiscard]] const std::string& Name() const { return FName; }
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

    // Chooses where a new record goes in an index's order: a position in that index's RowList.
    using TIndexPosition = std::function<std::size_t(int index, const TRowList& list)>;
    // Appends a record: values holds one entry per field, the slot bytes of a non-blob field
    // (exactly its slot size) or the content of a blob. Without a position rule every index puts
    // the record last. Returns the new record index.
    std::int32_t AppendRecord(std::vector<TBytes> values, const TIndexPosition& position = {});
    // Marks the record at a position of RowList 0 deleted.
    void DeleteRecord(std::size_t position);

private:
    void Load();
    void Unload();
    void BuildDefinitions();
    void ComputeSlots();
    [[nodiscard]] std::vector<std::int32_t> LoadChain(std::int32_t first, std::int64_t itemSize,
                                                      TBytes& items, const std::string& what);
    void BuildRowLists();
    void CheckLoaded() const;
    void WriteHeaderCounters();
    TNqBlobDescriptor StoreBlob(const TBytes& content, int field);
    void LinkIntoIndex(int index, std::int32_t record, std::size_t position);
    void WriteChainItem(int index, std::int32_t record);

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
};
