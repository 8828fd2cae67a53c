/*
 * Gives access to one database file on disk or in memory: it checks the header, options and table
 * directory on open, and reads and writes tables, record blocks and blobs. Reads are checked
 * against the file size and go through an optional page cache. Writes are bounded, and each write
 * clears the cache. A reentrant lock combines an in-process hold, shared through
 * TNqSharedFileState by device and inode, with a byte lock on the file. Slot and blob encoding
 * passes through the encrypt and compress managers under FTransformLock, with compression applied
 * before encryption.
 */
#include "NqDBFileIO.h"

#include "NqAnsiCodePage.h"
#include "NqDBFileStream.h"
#include "NqDBMemoryStream.h"
#include "NqError.h"
#include "crypto/DataProcessAlgo.h"
#include "crypto/Encrypt.h"
#include "crypto/PasswordDigest.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// Offsets stay within a signed 32-bit range, which is the 2 GiB ceiling WriteAt enforces.
constexpr std::int64_t kMaxOffset = 0x7FFFFFFF;
constexpr std::size_t kCachePage = 64 * 1024;

} // namespace

TNqDBFileIO::TNqDBFileIO() : FCompressMgr(this), FEncryptMgr(this) {
    // The managers' progress events are forwarded to this object's callbacks. Each callback is
    // checked when the event fires, so it can be assigned after construction.
    FCompressMgr.OnEncodeProgress = [this](int p) {
        if (OnCompressProgress)
            OnCompressProgress(p);
    };
    FCompressMgr.OnDecodeProgress = [this](int p) {
        if (OnUncompressProgress)
            OnUncompressProgress(p);
    };
    FEncryptMgr.OnEncodeProgress = [this](int p) {
        if (OnEncryptProgress)
            OnEncryptProgress(p);
    };
    FEncryptMgr.OnDecodeProgress = [this](int p) {
        if (OnDecryptProgress)
            OnDecryptProgress(p);
    };
}

TNqDBFileIO::~TNqDBFileIO() {
    CloseFile();
}

void TNqDBFileIO::OpenFile(const std::string& fileName, TNqDBMediumType medium, bool exclusive) {
    // Calling open on an already open file does nothing, even when the name differs.
    if (IsOpen())
        return;
    std::unique_ptr<TNqDBStream> owned;
    TNqDBStream* stream = nullptr;
    bool readOnly = false;
    if (medium == mtMemory) {
        stream = TNqDBMemoryStream::Find(fileName);
        if (stream == nullptr)
            throw ENqDBError("无效数据库:'" + fileName + "'");
    } else {
        if (::access(fileName.c_str(), F_OK) != 0)
            throw ENqDBError("Cannot open file " + fileName);
        // A file without write permission is opened read-only, and CheckWritable then refuses
        // writes.
        readOnly = ::access(fileName.c_str(), W_OK) != 0;
        owned = std::make_unique<TNqDBFileStream>(fileName, readOnly, exclusive);
        stream = owned.get();
    }

    // The name is set before the checks because Damaged builds its message from FFileName.
    FFileName = fileName;
    FMedium = medium;
    VerifyHeader(*stream, fileName);
    // FStream is still null here, so any throw from the checks leaves the object closed.
    LoadOptionsAndDirectory(*stream);

    if (owned) {
        dev_t device = 0;
        ino_t inode = 0;
        static_cast<TNqDBFileStream&>(*owned).Identity(device, inode);
        // Two handles on the same file share one state even when they open it by different paths,
        // because it is keyed by device and inode. A memory stream gets no shared state.
        FShared = TNqSharedFileState::For(device, inode);
    }
    FOwnedStream = std::move(owned);
    FStream = stream;
    FExclusive = exclusive;
    FReadOnly = readOnly;
    FKeyed = false;
    FLockDepth = 0;
    ForgetCache();
}

void TNqDBFileIO::VerifyHeader(TNqDBStream& stream, const std::string& name) {
    std::uint8_t header[kNqFileHeaderSize] = {};
    stream.ReadAt(0, header, sizeof header);
    if (ReadCharArray(header, kNqSignatureSize) != kNqSignature)
        throw ENqDBError("数据库文件 '" + name + "' 不是NqDB数据库!");
    const std::string version = ReadCharArray(header + kNqVersionOffset, kNqVersionSize);
    if (version == "1.00")
        throw ENqDBError("版本V1.00 不一致!");
    // Versions are compared as strings. "1.0" is accepted, "1.00" is rejected above, and something
    // like "1.01" or "2.0" is too high.
    if (version > "1.0")
        throw ENqDBError("数据库文件版本太高!");
    FVersion = version;
}

void TNqDBFileIO::LoadOptionsAndDirectory(TNqDBStream& stream) {
    const std::int64_t size = stream.Size();
    if (size < kNqDataStart)
        Damaged("it ends at byte " + std::to_string(size) + ", before the table directory");

    std::uint8_t options[kNqFileOptionsSize];
    stream.ReadAt(kNqFileOptionsOffset, options, sizeof options);
    FOptions = TNqFileOptions::Parse(options);
    if (FOptions.CompressBlobs)
        FCompressMgr.SelectAlgo(TNqAnsiCodePage::ToUtf8(FOptions.CompressAlgoName));
    if (FOptions.Encrypted) {
        FEncryptMgr.SelectAlgo(TNqAnsiCodePage::ToUtf8(FOptions.EncryptAlgoName));
        if (FOptions.EncryptMode >= TEncrypt::kModeCount)
            Damaged("unknown cipher mode " + std::to_string(FOptions.EncryptMode));
        FEncryptMgr.SetMode(FOptions.EncryptMode);
    }

    std::uint8_t directory[kNqTableDirectorySize];
    stream.ReadAt(kNqTableDirectoryOffset, directory, sizeof directory);
    FDirectory = TNqTableDirectory::Parse(directory);
    if (FDirectory.TableCount < 0 || FDirectory.TableCount > kNqMaxTables)
        Damaged("table count " + std::to_string(FDirectory.TableCount) + " is outside 0 to 256");
    for (int i = 0; i < FDirectory.TableCount; ++i) {
        const std::int64_t offset = FDirectory.TableHeaderOffset[i];
        // Every table header must lie between the data start and the end of the file, so later
        // header reads are known to fit.
        if (offset < kNqDataStart || offset + kNqTableHeaderSize > size)
            Damaged("the header of table " + std::to_string(i) + " at " + std::to_string(offset) +
                    " lies outside the file");
    }
}

void TNqDBFileIO::CloseFile() {
    if (FLockDepth > 0) {
        // Whatever the nesting depth, the lock is dropped in one step when the file closes.
        FLockDepth = 1;
        ReleaseLock();
    }
    ForgetCache();
    FStream = nullptr;
    FOwnedStream.reset();
    FShared.reset();
}

bool TNqDBFileIO::IsFlushed() const {
    return FStream == nullptr || FStream->IsFlushed();
}

void TNqDBFileIO::FlushFile() {
    if (FStream != nullptr)
        FStream->Flush();
}

std::int64_t TNqDBFileIO::FileSize() const {
    return FStream ? FStream->Size() : 0;
}

void TNqDBFileIO::SetLockSettings(int retryCount, int waitTimeMs) {
    FLockRetryCount = retryCount;
    FLockWaitTime = waitTimeMs;
}

void TNqDBFileIO::AcquireLock() {
    if (!IsOpen() || FMedium != mtDisk)
        return;
    // Nested acquires only count. The real locking happens on the first one.
    if (FLockDepth++ > 0)
        return;
    auto& stream = static_cast<TNqDBFileStream&>(*FStream);
    int failures = 0;
    for (;;) {
        // The in-process hold is taken first. If the byte lock then fails, the hold is given back,
        // so no handle keeps one without the other.
        if (FShared->TryHold(this)) {
            if (stream.TryLockByte())
                return;
            FShared->Release(this);
        }
        ++failures;
        // A retry count of 0 retries forever. With 3, the fourth failed attempt throws after three
        // waits.
        if (FLockRetryCount != 0 && failures > FLockRetryCount) {
            FLockDepth = 0;
            throw ENqDBError("等候解锁时间结束!");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(FLockWaitTime));
    }
}

void TNqDBFileIO::ReleaseLock() {
    if (!IsOpen() || FMedium != mtDisk || FLockDepth == 0)
        return;
    if (--FLockDepth == 0) {
        // Once the lock is gone, another process may write, so the cached size and page are no
        // longer reliable.
        ForgetCache();
        static_cast<TNqDBFileStream&>(*FStream).UnlockByte();
        FShared->Release(this);
    }
}

TNqFileStamp TNqDBFileIO::Stamp() const {
    // Size together with the shared write count, so a change made through any handle on the same
    // file alters the stamp.
    return {FileSize(), FShared ? FShared->Writes() : 0};
}

void TNqDBFileIO::ForgetCache() const {
    FKnownSize = -1;
    FPageOffset = -1;
    FPage.clear();
}

std::int64_t TNqDBFileIO::KnownSize() const {
    // The size is cached only while the lock is held. Without it, every call asks the stream.
    if (FKnownSize < 0 || FLockDepth == 0)
        FKnownSize = FileSize();
    return FKnownSize;
}

std::size_t TNqDBFileIO::ReadCached(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    // Only inside an outer hold of the lock (a pass over many records): a single read gains nothing.
    if (FMedium != mtDisk || FLockDepth < 2 || size > kCachePage / 2 || offset < 0)
        return FStream->ReadAt(offset, data, size);
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        // Pages are aligned to 64 KiB. For example, offset 70000 lies in the page at 65536, at
        // position 4464 within it.
        const std::int64_t page = at - at % static_cast<std::int64_t>(kCachePage);
        if (page != FPageOffset) {
            FPage.resize(kCachePage);
            // The page shrinks to what was actually read, so near the end of the file a read stops
            // early and returns fewer bytes.
            FPage.resize(FStream->ReadAt(page, FPage.data(), kCachePage));
            FPageOffset = page;
        }
        const auto within = static_cast<std::size_t>(at - page);
        if (within >= FPage.size())
            break;
        const std::size_t n = std::min(size - done, FPage.size() - within);
        std::memcpy(data + done, FPage.data() + within, n);
        done += n;
    }
    return done;
}

bool TNqDBFileIO::CheckPassword(const std::string& passwordUtf8) {
    if (!IsOpen())
        return false;
    if (!FOptions.Encrypted)
        return true;
    // The digest must match before the key is set, so a wrong password leaves the cipher unkeyed.
    if (PasswordDigestText(passwordUtf8) != FOptions.PasswordHash)
        return false;
    std::lock_guard lock(FTransformLock);
    FEncryptMgr.InitKey(passwordUtf8);
    FKeyed = true;
    return true;
}

std::vector<std::string> TNqDBFileIO::GetTableNames() {
    std::vector<std::string> names;
    for (int i = 0; i < FDirectory.TableCount; ++i) {
        std::uint8_t name[kNqNameSize];
        // A table's name is read from the start of its header.
        ReadExact(FDirectory.TableHeaderOffset[i], name, sizeof name, "table header");
        names.push_back(TNqAnsiCodePage::ToUtf8(ReadCharArray(name, sizeof name)));
    }
    return names;
}

TNqTableHeader TNqDBFileIO::ReadTableHeader(int directoryIndex) {
    if (directoryIndex < 0 || directoryIndex >= FDirectory.TableCount)
        throw ENqDBError("No table at directory position " + std::to_string(directoryIndex));
    TBytes raw(kNqTableHeaderSize);
    ReadExact(FDirectory.TableHeaderOffset[directoryIndex], raw.data(), raw.size(), "table header");
    return TNqTableHeader::Parse(raw.data());
}

void TNqDBFileIO::WriteTableHeader(int directoryIndex, const TNqTableHeader& header) {
    if (directoryIndex < 0 || directoryIndex >= FDirectory.TableCount)
        throw ENqDBError("No table at directory position " + std::to_string(directoryIndex));
    WriteAt(FDirectory.TableHeaderOffset[directoryIndex], header.Serialize());
}

void TNqDBFileIO::WriteDirectory(const TNqTableDirectory& directory) {
    TBytes raw(kNqTableDirectorySize);
    directory.Serialize(raw.data());
    // The offsets first, the count last: a reader never sees a table without its header offset.
    WriteAt(kNqTableDirectoryOffset + 8, raw.data() + 8, raw.size() - 8);
    WriteAt(kNqTableDirectoryOffset, raw.data(), 8);
    // The cached directory is replaced only after both writes have succeeded.
    FDirectory = directory;
}

void TNqDBFileIO::Damaged(const std::string& detail) const {
    throw ENqDBError("Database file '" + FFileName + "' is damaged: " + detail);
}

void TNqDBFileIO::CheckRange(std::int64_t offset, std::int64_t length, const char* what) const {
    // The cached size is tried first. Only when the range looks outside it is the real size read
    // and the check repeated.
    if (offset >= kNqDataStart && length >= 0 && offset + length <= KnownSize())
        return;
    FKnownSize = -1;
    if (offset < kNqDataStart || length < 0 || offset + length > FileSize())
        Damaged(std::string(what) + " at " + std::to_string(offset) + " (" + std::to_string(length) +
                " bytes) lies outside the file of " + std::to_string(FileSize()) + " bytes");
}

void TNqDBFileIO::ReadExact(std::int64_t offset, std::uint8_t* data, std::size_t size, const char* what) {
    if (!IsOpen())
        throw ENqDBError("常规错误!");
    CheckRange(offset, static_cast<std::int64_t>(size), what);
    // A short read means the file ended early, which counts as damage.
    if (ReadCached(offset, data, size) != size)
        Damaged(std::string(what) + " at " + std::to_string(offset) + " could not be read whole");
}

TBytes TNqDBFileIO::ReadRecordBlock(std::int64_t offset, std::int64_t size) {
    if (!IsOpen())
        throw ENqDBError("常规错误!");
    auto outside = [&](std::int64_t fileSize) {
        return offset < kNqDataStart || offset > fileSize || size < 0 || size > fileSize;
    };
    // The check runs again against a fresh size before it reports damage. The freshly read size is
    // also stored as the known size.
    if (outside(KnownSize()) && outside(FKnownSize = FileSize()))
        Damaged("record at " + std::to_string(offset) + " lies outside the file");
    // The block starts zero-filled, so any part past the end of the file reads as zeros.
    TBytes block(static_cast<std::size_t>(size), 0);
    ReadCached(offset, block.data(), block.size());
    return block;
}

TBytes TNqDBFileIO::DecodeSlot(const std::uint8_t* stored, std::size_t size, bool encrypted) {
    TBytes value(stored, stored + size);
    // Decryption runs in place on a copy of the bytes. An empty slot is not passed to the cipher.
    if (encrypted && size > 0) {
        std::lock_guard lock(FTransformLock);
        FEncryptMgr.DecodeBuffer(value.data(), value.data(), value.size());
    }
    return value;
}

TBytes TNqDBFileIO::EncodeSlot(const std::uint8_t* value, std::size_t size, bool encrypted) {
    TBytes stored(value, value + size);
    if (encrypted && size > 0) {
        std::lock_guard lock(FTransformLock);
        FEncryptMgr.EncodeBuffer(stored.data(), stored.data(), stored.size());
    }
    return stored;
}

TBytes TNqDBFileIO::ReadBlob(std::int64_t descriptorOffset, bool compressed, bool encrypted) {
    std::uint8_t raw[kNqBlobDescriptorSize];
    ReadExact(descriptorOffset, raw, sizeof raw, "blob descriptor");
    const TNqBlobDescriptor descriptor = TNqBlobDescriptor::Parse(raw);
    if (descriptor.BlobSize < 0)
        Damaged("blob size " + std::to_string(descriptor.BlobSize) + " at " +
                std::to_string(descriptorOffset));
    if (descriptor.BlobSize == 0)
        return {};
    CheckRange(descriptor.BlobOffset, descriptor.BlobSize, "blob");
    TBytes stored(static_cast<std::size_t>(descriptor.BlobSize));
    ReadExact(descriptor.BlobOffset, stored.data(), stored.size(), "blob");
    return DecodeBlob(stored, compressed, encrypted);
}

TBytes TNqDBFileIO::DecodeBlob(const TBytes& stored, bool compressed, bool encrypted) {
    std::lock_guard lock(FTransformLock);
    // Decryption comes before decompression here, the reverse of EncodeBlob, so the two must stay
    // mirrored.
    TBytes plain = encrypted ? FEncryptMgr.DecodeStream(stored) : stored;
    return compressed ? FCompressMgr.DecodeStream(plain) : plain;
}

TBytes TNqDBFileIO::EncodeBlob(const TBytes& content, bool compressed, bool encrypted) {
    std::lock_guard lock(FTransformLock);
    TBytes packed = compressed ? FCompressMgr.EncodeStream(content) : content;
    return encrypted ? FEncryptMgr.EncodeStream(packed) : packed;
}

void TNqDBFileIO::CheckWritable() const {
    if (!IsOpen())
        throw ENqDBError("常规错误!");
    if (FReadOnly)
        throw ENqDBError("Cannot write to read-only file " + FFileName);
}

void TNqDBFileIO::WriteAt(std::int64_t offset, const TBytes& data) {
    WriteAt(offset, data.data(), data.size());
}

void TNqDBFileIO::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    CheckWritable();
    // The check runs before any byte is written, so a write that would end beyond kMaxOffset
    // leaves the file unchanged.
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > kMaxOffset)
        throw ENqDBError("Database file '" + FFileName + "' would grow beyond 2 GiB");
    ForgetCache();
    // Counting the write changes Stamp for every handle that shares this file state.
    if (FShared)
        FShared->CountWrite();
    FStream->WriteAt(offset, data, size);
}

std::int64_t TNqDBFileIO::Append(const TBytes& data) {
    // The new data begins at the current end of the file, and that offset is returned.
    const std::int64_t offset = FileSize();
    WriteAt(offset, data);
    return offset;
}
