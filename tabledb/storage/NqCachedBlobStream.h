#pragma once

// The content of one blob field of a row as the dataset holds it. A stream made for a stored record
// knows where the blob's descriptor is and loads the blob on first use; giving it content marks it
// loaded without reading. The file it reads from must stay open while the stream is used; the dataset
// drops its rows before the file closes.

#include "NqBytes.h"

#include <cstdint>

class TNqDBFileIO;

class TNqCachedBlobStream {
public:
    TNqCachedBlobStream() = default; // empty and loaded, as in a new row
    TNqCachedBlobStream(TNqDBFileIO& file, std::int64_t descriptorOffset, bool compressed, bool encrypted)
        : FFile(&file), FDescriptorOffset(descriptorOffset), FCompressed(compressed), FEncrypted(encrypted),
          FLoaded(false) {}

    [[nodiscard]] const TBytes& Content();
    void SetContent(TBytes content);
    [[nodiscard]] bool IsLoaded() const { return FLoaded; }

private:
    TNqDBFileIO* FFile = nullptr;
    std::int64_t FDescriptorOffset = 0;
    bool FCompressed = false;
    bool FEncrypted = false;
    bool FLoaded = true;
    TBytes FContent;
};
