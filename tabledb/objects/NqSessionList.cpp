/*
 * Keeps the process-wide registry of sessions: one function-local static instance, a default
 * session made on first request, and a list of sessions searched by name without regard to case.
 * Add and Remove, reachable from TNqSession as a friend, change the list under the recursive lock
 * and move the generation on.
 */
#include "NqSessionList.h"

#include "NqAnsiCodePage.h"
#include "NqSession.h"

#include <algorithm>

TNqSessionList& TNqSessionList::Instance() {
    static TNqSessionList list;
    return list;
}

TNqSessionList::TNqSessionList() = default;

TNqSession& TNqSessionList::DefaultSession() {
    std::lock_guard lock(FLock);
    if (!FDefault)
        FDefault = std::make_unique<TNqSession>("Default");
    return *FDefault;
}

TNqSession* TNqSessionList::FindSession(const std::string& name) {
    if (name.empty())
        return &DefaultSession();
    std::lock_guard lock(FLock);
    (void)DefaultSession();
    for (TNqSession* session : FSessions)
        if (SameTextIgnoringCase(session->SessionName(), name))
            return session;
    return nullptr;
}

void TNqSessionList::Add(TNqSession* session) {
    std::lock_guard lock(FLock);
    FSessions.push_back(session);
    Changed();
}

void TNqSessionList::Remove(TNqSession* session) {
    std::lock_guard lock(FLock);
    std::erase(FSessions, session);
    Changed();
}
