#pragma once

// The medium a database file lives on: a disk file or a caller's memory image. Reads past the end
// return fewer bytes; writes past the end grow the medium.

#include <cstddef>
#include <cstdint>

enum TNqDBMediumType { mtDisk, mtMemory };

class TNqDBStream {
public:
    virtual ~TNqDBStream() = default;

    [[nodiscard]] virtual std::int64_t Size() const = 0;
    // Reads up to size bytes at offset; returns how many were there.
    virtual std::size_t ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) = 0;
    virtual void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) = 0;
    [[nodiscard]] virtual bool IsReadOnly() const { return false; }
    // Asks the system to put written data on the disk.
    virtual void Flush() {}
    // False while written data may still be only in the system's buffers.
    [[nodiscard]] virtual bool IsFlushed() const { return true; }
};
