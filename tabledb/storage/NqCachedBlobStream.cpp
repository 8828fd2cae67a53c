/*
 * Loads a blob's content from the file the first time it is asked for, under the file lock, and
 * keeps it for later calls.
 */
#include "NqCachedBlobStream.h"

#include "NqDBFileIO.h"

const TBytes& TNqCachedBlobStream::Content() {
    // If ReadBlob throws, FLoaded stays false, so the next call tries the read again.
    if (!FLoaded && FFile != nullptr) {
        TNqFileLock lock(*FFile);
        FContent = FFile->ReadBlob(FDescriptorOffset, FCompressed, FEncrypted);
        FLoaded = true;
    }
    return FContent;
}

void TNqCachedBlobStream::SetContent(TBytes content) {
    FContent = std::move(content);
    FLoaded = true;
}
