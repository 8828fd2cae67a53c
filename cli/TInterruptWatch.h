#pragma once

#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

// Ctrl+C on the command line. While a chip operation runs, the first Ctrl+C asks it to stop at its next
// safe point, so the chip is not left in the middle of a command; a Ctrl+C at any other time, or a
// second one, ends the program as it would without the watch.
//
// A signal handler could reach the operation only through a process-wide variable, so SIGINT is
// blocked instead and one thread of the watch takes it with sigwait. The watch must be made before any
// other thread starts (the driver library's threads inherit the blocked signal and never take it):
// first thing in main. A program started with SIGINT ignored (a background job of a script) ignores it
// while no operation runs; during one, Ctrl+C stops it as in the foreground.
class TInterruptWatch {
public:
    TInterruptWatch();
    ~TInterruptWatch();
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

    // While a TStops lives, the first Ctrl+C calls Stop, on the watch's thread.
    class TStops {
    public:
        TStops(TInterruptWatch& Watch, std::function<void()> Stop);
        ~TStops();
        TStops(const TStops&) = delete;
        TStops& operator=(const TStops&) = delete;

    private:
        TInterruptWatch& Watch;
    };

private:
    void Run();

    std::mutex Guard;
    std::function<void()> Stop; // empty while no operation runs
    bool Stopped = false;       // Stop was called: the next Ctrl+C ends the program
    bool Ending = false;
    const bool IgnoredBefore;
    sigset_t Previous{};
    std::thread Watcher;
};
