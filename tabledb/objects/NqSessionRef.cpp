#include "NqSessionRef.h"

#include "NqSessionList.h"

#include <mutex>

TNqSession* TNqSessionRef::Get(const std::string& name) {
    TNqSessionList& list = TNqSessionList::Instance();
    if (FResolved && FGeneration == list.Generation() && FName == name)
        return FSession;
    std::lock_guard lock(list.Lock());
    FSession = list.FindSession(name);
    // Read after the lookup, which may make the default session (a change of its own).
    FGeneration = list.Generation();
    FName = name;
    FResolved = true;
    return FSession;
}
