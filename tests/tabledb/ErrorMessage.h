#pragma once

// The message of what an action throws, for tests that check the engine's error texts.

#include <exception>
#include <string>

template <typename TAction>
[[nodiscard]] std::string MessageOf(TAction action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}
