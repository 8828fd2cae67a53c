#pragma once

// A session found by its name once and then held. The handle stays good until a session is made,
// renamed or freed anywhere in the process (TNqSessionList::Generation moves on); the next use then
// looks the name up again. So a held session is never one that was freed, and a session made anew
// under the name is found, just as a lookup at every use would find it.

#include <cstdint>
#include <string>

class TNqSession;

class TNqSessionRef {
public:
    // The session that name refers to now (the default session for an empty name); null when none.
    [[nodiscard]] TNqSession* Get(const std::string& name);

private:
    TNqSession* FSession = nullptr;
    std::string FName;
    std::uint64_t FGeneration = 0;
    bool FResolved = false;
};
