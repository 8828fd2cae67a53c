#pragma once

// One open database file: verifies the header, keeps the options and the table directory, owns the
// compression and encryption managers, serialises their use, and holds the cross-process lock.
//
// Everything read from the file is checked against the file's size and the format's limits before it
// is used; a damaged file gives an ENqDBError, never a wild read or a huge allocation. The memory
// medium borrows the caller's TNqDBMemoryStream, which must outlive the open file.

#include "NqBytes.h"
#include "NqDBStream.h"
#include "NqFormat.h"
#include "NqSharedFileState.h"
#include "crypto/DataProcessMgr.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a table loaded from the file depends on: when either part differs from what it was when the table
// was loaded or last written, another writer has changed the file.
struct TNqFileStamp {
    std::int64_t Size = -1;
    std::uint64_t Writes = 0; // by every object of this process that has the file open
    bool operator==(const TNqFileStamp&) const = default;
};

class TNqDBFileIO {
public:
    TNqDBFileIO();
    ~TNqDBFileIO();
    TNqDBFileIO(const TNqDBFileIO&) = delete;
    TNqDBFileIO& operator=(const TNqDBFileIO&) = delete;

    // Opens and verifies the file, reads the options and the directory and configures the managers.
    // Does nothing when already open. On failure nothing stays open.
    void OpenFile(const std::string& fileName, TNqDBMediumType medium = mtDisk, bool exclusive = false);
    void CloseFile();
    [[nodiscard]] bool IsOpen() const { return FStream != nullptr; }
    [[nodiscard]] bool IsFlushed() const;
    void FlushFile();

    [[nodiscard]] const std::string& FileName() const { return FFileName; }
    [[nodiscard]] TNqDBMediumType Medium() const { return FMedium; }
    [[nodiscard]] bool IsReadOnly() const { return FReadOnly; }
    [[nodiscard]] const std::string& Version() const { return FVersion; }
    [[nodiscard]] const TNqFileOptions& Options() const { return FOptions; }
    [[nodiscard]] const TNqTableDirectory& Directory() const { return FDirectory; }
    [[nodiscard]] std::int64_t FileSize() const;

    // Lock retry settings, taken from the session of the owning database.
    void SetLockSettings(int retryCount, int waitTimeMs);
    // The one-byte lock at offset 1 (disk medium only), which also keeps out the other objects of this
    // process that have the file open. Nested calls only count.
    void AcquireLock();
    void ReleaseLock();
    [[nodiscard]] bool LockHeld() const { return FLockDepth > 0; }
    [[nodiscard]] TNqFileStamp Stamp() const;

    // True and the cipher keyed when the password's digest text matches; true without keying when
    // the file is not encrypted; false when the file is not open.
    [[nodiscard]] bool CheckPassword(const std::string& passwordUtf8);
    [[nodiscard]] bool IsKeyed() const { return FKeyed; }

    // Table names (UTF-8) in directory order.
    [[nodiscard]] std::vector<std::string> GetTableNames();
    [[nodiscard]] TNqTableHeader ReadTableHeader(int directoryIndex);
    void WriteTableHeader(int directoryIndex, const TNqTableHeader& header);

    // The bytes at offset; missing bytes past the end of the file stay zero.
    [[nodiscard]] TBytes ReadRecordBlock(std::int64_t offset, std::int64_t size);
    [[nodiscard]] TBytes DecodeSlot(const std::uint8_t* stored, std::size_t size, bool encrypted);
    [[nodiscard]] TBytes EncodeSlot(const std::uint8_t* value, std::size_t size, bool encrypted);
    // The blob whose descriptor is at descriptorOffset: read, decrypted, decompressed.
    [[nodiscard]] TBytes ReadBlob(std::int64_t descriptorOffset, bool compressed, bool encrypted);
    // A blob's stored bytes: compressed, then encrypted.
    [[nodiscard]] TBytes EncodeBlob(const TBytes& content, bool compressed, bool encrypted);
    [[nodiscard]] TBytes DecodeBlob(const TBytes& stored, bool compressed, bool encrypted);

    // Raw access for the writers.
    void ReadExact(std::int64_t offset, std::uint8_t* data, std::size_t size, const char* what);
    void WriteAt(std::int64_t offset, const TBytes& data);
    void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size);
    // Appends at the end of the file and returns where the data went.
    std::int64_t Append(const TBytes& data);
    void WriteDirectory(const TNqTableDirectory& directory);

    // Fails with a "damaged file" error naming the file and the detail.
    [[noreturn]] void Damaged(const std::string& detail) const;
    // Offset and length of a structure must lie inside the data area of the file.
    void CheckRange(std::int64_t offset, std::int64_t length, const char* what) const;

    [[nodiscard]] TCompressMgr& CompressMgr() { return FCompressMgr; }
    [[nodiscard]] TEncryptMgr& EncryptMgr() { return FEncryptMgr; }

    TProgressEvent OnCompressProgress, OnUncompressProgress, OnEncryptProgress, OnDecryptProgress;

private:
    // Reads through a page of the file kept while the cross-process lock is held: a pass over many
    // records then costs a few reads instead of one each. Other processes write only while they hold
    // the lock, so the page and the known size are dropped whenever it is released.
    std::size_t ReadCached(std::int64_t offset, std::uint8_t* data, std::size_t size);
    void ForgetCache() const;
    [[nodiscard]] std::int64_t KnownSize() const;
    void VerifyHeader(TNqDBStream& stream, const std::string& name);
    void LoadOptionsAndDirectory(TNqDBStream& stream);
    void CheckWritable() const;

    std::string FFileName;
    TNqDBMediumType FMedium = mtDisk;
    bool FExclusive = false;
    bool FReadOnly = false;
    std::unique_ptr<TNqDBStream> FOwnedStream;
    TNqDBStream* FStream = nullptr;
    std::string FVersion;
    TNqFileOptions FOptions;
    TNqTableDirectory FDirectory;
    TCompressMgr FCompressMgr;
    TEncryptMgr FEncryptMgr;
    bool FKeyed = false;
    std::mutex FTransformLock;
    int FLockRetryCount = 20;
    int FLockWaitTime = 100;
    int FLockDepth = 0;
    std::shared_ptr<TNqSharedFileState> FShared; // disk medium only
    mutable std::int64_t FKnownSize = -1;
    mutable std::int64_t FPageOffset = -1;
    mutable TBytes FPage;
};

// Holds the file's cross-process lock for a scope, releasing it also when the work fails.
class TNqFileLock {
public:
    explicit TNqFileLock(TNqDBFileIO& file) : FFile(file) { FFile.AcquireLock(); }
    ~TNqFileLock() { FFile.ReleaseLock(); }
    TNqFileLock(const TNqFileLock&) = delete;
    TNqFileLock& operator=(const TNqFileLock&) = delete;

private:
    TNqDBFileIO& FFile;
};
