#pragma once

#include <utility>

// Runs an action when the scope ends, however it ends: restores a flag, a saved value or a paint lock
// on every return and exception path.
template <typename TAction>
class [[nodiscard]] TScopeGuard {
public:
    explicit TScopeGuard(TAction action) : action_(std::move(action)) {}
    ~TScopeGuard() { action_(); }

    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

private:
    TAction action_;
};
