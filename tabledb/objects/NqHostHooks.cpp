/*
 * Keeps the two host hooks in file-level globals behind one mutex. The setters replace a hook, and
 * each call copies the current hook under the lock and then invokes it outside the lock, so a slow
 * dialog does not hold the mutex.
 */
#include "NqHostHooks.h"

#include <mutex>

namespace {

std::mutex gHookMutex;
TNqHostHooks::TLoginPrompt gLoginPrompt;
TNqHostHooks::TBusyIndicator gBusyIndicator;

} // namespace

void TNqHostHooks::SetLoginPrompt(TLoginPrompt prompt) {
    std::lock_guard lock(gHookMutex);
    gLoginPrompt = std::move(prompt);
}

void TNqHostHooks::SetBusyIndicator(TBusyIndicator indicator) {
    std::lock_guard lock(gHookMutex);
    gBusyIndicator = std::move(indicator);
}

std::optional<std::string> TNqHostHooks::AskPassword(const std::string& databasePath) {
    TLoginPrompt prompt;
    {
        std::lock_guard lock(gHookMutex);
        prompt = gLoginPrompt;
    }
    if (!prompt)
        return std::nullopt;
    return prompt(databasePath);
}

void TNqHostHooks::ShowBusy(bool busy) {
    TBusyIndicator indicator;
    {
        std::lock_guard lock(gHookMutex);
        indicator = gBusyIndicator;
    }
    if (indicator)
        indicator(busy);
}
