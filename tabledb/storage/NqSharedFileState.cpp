/*
 * Shares one state object per file (device, inode) through a process-wide registry of weak
 * pointers, and records which object holds the file's lock inside this process. For looks up or
 * revives the entry under a static mutex. TryHold and Release guard the holder with the state's
 * own mutex.
 */
#include "NqSharedFileState.h"

#include <map>
#include <utility>

std::shared_ptr<TNqSharedFileState> TNqSharedFileState::For(dev_t device, ino_t inode) {
    static std::mutex registryMutex;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<TNqSharedFileState>> registry;
    std::lock_guard lock(registryMutex);
    // For a new key, operator[] inserts an empty weak pointer whose lock() returns null, so a
    // fresh state is made and stored.
    auto& entry = registry[{device, inode}];
    std::shared_ptr<TNqSharedFileState> state = entry.lock();
    if (!state) {
        state = std::make_shared<TNqSharedFileState>();
        entry = state;
    }
    // Entries of files no longer open are dropped as new ones come, so the map stays small.
    std::erase_if(registry, [](const auto& item) { return item.second.expired(); });
    return state;
}

bool TNqSharedFileState::TryHold(const void* holder) {
    std::lock_guard lock(FMutex);
    // A holder that already holds succeeds again, so repeated TryHold calls by the same pointer do
    // not block it.
    if (FHolder != nullptr && FHolder != holder)
        return false;
    FHolder = holder;
    return true;
}

void TNqSharedFileState::Release(const void* holder) {
    std::lock_guard lock(FMutex);
    // A Release by an object that does not hold the lock leaves the holder unchanged.
    if (FHolder == holder)
        FHolder = nullptr;
}
