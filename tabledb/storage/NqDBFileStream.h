#pragma once

// A database file on disk. Opening takes a shared (or, when exclusive, an exclusive) whole-file
// flock, which stands in for the share modes of the system the format comes from. The one-byte
// fcntl lock at offset 1 coordinates processes that read and write the same file. It is an open file
// description lock, so closing another descriptor of the file in this process does not drop it.

#include "NqDBStream.h"

#include <atomic>
#include <memory>
#include <string>
#include <sys/types.h>

class TNqDBFileStream final : public TNqDBStream {
public:
    // Fails with "Cannot open file %s" when the file is missing or cannot be opened.
    TNqDBFileStream(const std::string& path, bool readOnly, bool exclusive);
    ~TNqDBFileStream() override;
    TNqDBFileStream(const TNqDBFileStream&) = delete;
    TNqDBFileStream& operator=(const TNqDBFileStream&) = delete;

    // Creates a new, empty file; fails when it exists.
    [[nodiscard]] static std::unique_ptr<TNqDBFileStream> CreateNew(const std::string& path);

    [[nodiscard]] std::int64_t Size() const override;
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
    [[nodiscard]] bool IsReadOnly() const override { return FReadOnly; }
    void Flush() override;
    [[nodiscard]] bool IsFlushed() const override { return !FUnflushed; }

    // The device and inode of the open file.
    void Identity(dev_t& device, ino_t& inode) const;

    // One non-waiting attempt at the byte lock; false when another open of the file holds it.
    [[nodiscard]] bool TryLockByte();
    void UnlockByte();

private:
    TNqDBFileStream(int fd, std::string path);

    int FFd = -1;
    std::string FPath;
    bool FReadOnly = false;
    // Set by writes, cleared by Flush; read by the auto-flush timer on its own thread.
    std::atomic<bool> FUnflushed = false;
};
