#pragma once

// Every session of the process, by name, with the default session "Default" that lives as long as
// the process. Activating a session and the bookkeeping of databases in sessions hold Lock().

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TNqSession;

class TNqSessionList {
public:
    [[nodiscard]] static TNqSessionList& Instance();

    [[nodiscard]] TNqSession& DefaultSession();
    // The session of that name, ignoring case; the default session for an empty name; null when none.
    [[nodiscard]] TNqSession* FindSession(const std::string& name);
    [[nodiscard]] std::recursive_mutex& Lock() { return FLock; }
    // Moves on whenever a session is made, renamed or freed: a session held since an earlier value
    // may be gone or no longer carry its name (see TNqSessionRef).
    [[nodiscard]] std::uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }

private:
    friend class TNqSession;
    TNqSessionList();
    void Add(TNqSession* session);
    void Remove(TNqSession* session);
    void Changed() { FGeneration.fetch_add(1, std::memory_order_acq_rel); }

    std::recursive_mutex FLock;
    std::vector<TNqSession*> FSessions;
    std::unique_ptr<TNqSession> FDefault;
    std::atomic<std::uint64_t> FGeneration{0};
};
