#include "THexBusyCursor.h"

namespace {

struct TBusyState {
    std::function<void()> PushHook;
    std::function<void()> PopHook;
    int Depth = 0;
    long Pushes = 0;
};

TBusyState& State() {
    static TBusyState state;
    return state;
}

} // namespace

void THexBusyCursor::Push() {
    auto& state = State();
    ++state.Depth;
    ++state.Pushes;
    if (state.PushHook)
        state.PushHook();
}

void THexBusyCursor::Pop() {
    auto& state = State();
    if (state.Depth == 0)
        return;
    --state.Depth;
    if (state.PopHook)
        state.PopHook();
}

int THexBusyCursor::Depth() {
    return State().Depth;
}

long THexBusyCursor::PushCount() {
    return State().Pushes;
}

void THexBusyCursor::SetHooks(std::function<void()> push, std::function<void()> pop) {
    State().PushHook = std::move(push);
    State().PopHook = std::move(pop);
}
