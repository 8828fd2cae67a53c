#pragma once

// What every database object of this process that has one file open shares, found by the file's
// identity (device and inode), so that two objects on one file behave like two processes would:
// - the holder of the file's lock: the byte lock keeps processes apart, not two objects of one process;
// - a count of the writes made through any of them: an object that finds it changed since it last
//   looked knows that another one has written, even where the file's size stayed the same.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>

class TNqSharedFileState {
public:
    // The state of the file (device, inode), made on first use and kept while anyone holds it.
    [[nodiscard]] static std::shared_ptr<TNqSharedFileState> For(dev_t device, ino_t inode);

    // Makes holder the one that holds the lock within this process, unless another one does.
    [[nodiscard]] bool TryHold(const void* holder);
    void Release(const void* holder);

    void CountWrite() { FWrites.fetch_add(1, std::memory_order_relaxed); }
    [[nodiscard]] std::uint64_t Writes() const { return FWrites.load(std::memory_order_relaxed); }

private:
    std::mutex FMutex;
    const void* FHolder = nullptr;
    std::atomic<std::uint64_t> FWrites{0};
};
