#pragma once

// One row as a dataset holds it: the record block with the slots decoded as they are asked for, the
// blob streams, and which fields were changed by editing. Entry.RecordIndex is the row's bookmark.

#include "NqCachedBlobStream.h"
#include "NqTableDefs.h"

#include <vector>

struct TNqRowBuffer {
    bool HasRow = false;
    TNqRecord Record;
    std::vector<bool> Decoded;
    std::vector<TNqCachedBlobStream> Blobs; // one per field; used by blob fields only
    std::vector<bool> Changed;

    void Clear() {
        HasRow = false;
        Record = {};
        Decoded.clear();
        Blobs.clear();
        Changed.clear();
    }
};
