#include "TInterruptWatch.h"

#include <pthread.h>

namespace {

sigset_t Interrupt() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

bool Ignored() {
    struct sigaction current {};
    return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

TInterruptWatch::TInterruptWatch() : IgnoredBefore(Ignored()) {
    const sigset_t interrupt = Interrupt();
    pthread_sigmask(SIG_BLOCK, &interrupt, &Previous);
    Watcher = std::thread([this] { Run(); });
}

TInterruptWatch::~TInterruptWatch() {
    if (!Watcher.joinable())
        return;
    {
        const std::lock_guard lock(Guard);
        Ending = true;
    }
    pthread_kill(Watcher.native_handle(), SIGINT);
    Watcher.join();
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

void TInterruptWatch::Run() {
    const sigset_t interrupt = Interrupt();
    for (;;) {
        int signal = 0;
        if (sigwait(&interrupt, &signal) != 0)
            continue;
        const std::lock_guard lock(Guard);
        if (Ending)
            return;
        if (Stop && !Stopped) {
            Stopped = true;
            Stop();
            continue;
        }
        if (!Stop && IgnoredBefore)
            continue;
        break;
    }
    // As without the watch: the signal's default action ends the program.
    std::signal(SIGINT, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    raise(SIGINT);
}

TInterruptWatch::TStops::TStops(TInterruptWatch& Watch, std::function<void()> Stop) : Watch(Watch) {
    const std::lock_guard lock(Watch.Guard);
    Watch.Stop = std::move(Stop);
    Watch.Stopped = false;
}

TInterruptWatch::TStops::~TStops() {
    const std::lock_guard lock(Watch.Guard);
    Watch.Stop = nullptr;
}
