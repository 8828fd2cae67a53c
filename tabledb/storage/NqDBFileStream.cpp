/*
 * Wraps one open descriptor of a regular file. Opening checks the path, opens it and takes a
 * non-waiting whole-file flock, shared or exclusive, so a conflicting open fails at once instead
 * of waiting. Reads and writes go through pread and pwrite at explicit offsets and loop until
 * done, so no shared file position is involved. Writes raise an unflushed flag that Flush clears
 * after fsync. The one-byte fcntl lock is taken and dropped by callers, on top of the flock held
 * for the descriptor's life.
 */
#include "NqDBFileStream.h"

#include "NqError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotOpen(const std::string& path) {
    throw ENqDBError("Cannot open file " + path);
}

[[noreturn]] void IoError(const char* what, const std::string& path) {
    throw ENqDBError(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// The byte that serialises table loading, record reading and writing between processes.
constexpr off_t kLockOffset = 1;

} // namespace

TNqDBFileStream::TNqDBFileStream(const std::string& path, bool readOnly, bool exclusive)
    : FPath(path), FReadOnly(readOnly) {
    struct stat st {};
    // Directories, devices and missing paths all fail here with the same message, before open is
    // tried.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotOpen(path);
    FFd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (FFd < 0)
        CannotOpen(path);
    // A non-waiting flock: exclusive conflicts with any other holder, shared only with an
    // exclusive one. The descriptor is closed by hand because a throwing constructor runs no
    // destructor.
    if (::flock(FFd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(FFd);
        CannotOpen(path);
    }
}

TNqDBFileStream::TNqDBFileStream(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}

std::unique_ptr<TNqDBFileStream> TNqDBFileStream::CreateNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        IoError("Cannot create file", path);
    std::unique_ptr<TNqDBFileStream> stream(new TNqDBFileStream(fd, path));
    // The stream already owns the descriptor, so this throw closes it through the destructor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        CannotOpen(path);
    return stream;
}

TNqDBFileStream::~TNqDBFileStream() {
    if (FFd >= 0)
        ::close(FFd);
}

std::int64_t TNqDBFileStream::Size() const {
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        IoError("Cannot read", FPath);
    return st.st_size;
}

std::size_t TNqDBFileStream::ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(FFd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError("Cannot read", FPath);
        }
        // Zero means end of file, so the caller gets fewer bytes than it asked for.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TNqDBFileStream::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    if (FReadOnly)
        throw ENqDBError("Cannot write to read-only file " + FPath);
    // Set before the first byte goes out, so even a write that fails partway leaves the file
    // marked unflushed.
    FUnflushed = true;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(FFd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError("Cannot write to", FPath);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TNqDBFileStream::Flush() {
    // Cleared first: a write that lands while fsync runs marks the file unflushed again.
    FUnflushed = false;
    if (::fsync(FFd) != 0) {
        // fsync failed, so nothing written is known to be on disk.
        FUnflushed = true;
        IoError("Cannot flush", FPath);
    }
}

void TNqDBFileStream::Identity(dev_t& device, ino_t& inode) const {
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        IoError("Cannot read", FPath);
    device = st.st_dev;
    inode = st.st_ino;
}

bool TNqDBFileStream::TryLockByte() {
    struct flock lock {};
    // A read-only descriptor cannot hold a write lock under fcntl, so read-only opens take a read
    // lock and may share the byte with each other.
    lock.l_type = FReadOnly ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockOffset;
    lock.l_len = 1;
    return ::fcntl(FFd, F_OFD_SETLK, &lock) == 0;
}

void TNqDBFileStream::UnlockByte() {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockOffset;
    lock.l_len = 1;
    ::fcntl(FFd, F_OFD_SETLK, &lock);
}
