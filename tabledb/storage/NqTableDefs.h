#pragma once

// What a loaded table knows about its fields, indexes and live rows.

#include "NqBytes.h"
#include "NqFieldType.h"

#include <cstdint>
#include <string>
#include <vector>

struct TNqFieldDef {
    std::string Name; // UTF-8
    TFieldType FieldType = ftUnknown;
    std::int32_t FieldSize = 0;
    std::uint8_t ProcessingMode = 0; // 0: encrypted (and a blob compressed) as the file says
    std::int64_t SlotOffset = 0;     // position of the field's slot in a record block
    std::int64_t SlotSize = 0;
};
using TNqFieldDefs = std::vector<TNqFieldDef>;

struct TNqIndexDef {
    std::string Name;         // UTF-8
    std::uint8_t Options = 0; // TNqIndexOption bits
    std::vector<int> Fields;  // key field numbers, most significant first
};
using TNqIndexDefs = std::vector<TNqIndexDef>;

// One live record: where its data is and its record index (its bookmark).
struct TRowEntry {
    std::int32_t DataOffset = 0;
    std::int32_t RecordIndex = 0;
    friend bool operator==(const TRowEntry&, const TRowEntry&) = default;
};
using TRowList = std::vector<TRowEntry>;

// A record as read: every requested non-blob slot decoded in place; blob slots keep their stored
// descriptor, the blob itself is read on demand.
struct TNqRecord {
    TRowEntry Entry;
    TBytes Buffer;
};
