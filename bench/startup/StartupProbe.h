#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

// Start-up timestamps a child process of startup_bench prints on its standard output, one line each:
// "<name> <CLOCK_MONOTONIC in ns>". The parent takes the same clock before it starts the child.
inline void Stamp(const char* Name) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld\n", Name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

// Waits for the shown window's first paint, then for the event loop to come round with nothing left
// to do, stamps "idle" and ends the event loop.
class TIdleProbe : public QObject {
public:
    explicit TIdleProbe(QWidget& Window) {
        Window.installEventFilter(this);
        // A window that never paints must not keep the benchmark waiting.
        QTimer::singleShot(30000, [] {
            Stamp("timeout");
            QCoreApplication::exit(1);
        });
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (!Painted && Event->type() == QEvent::Paint) {
            Painted = true;
            Watched->removeEventFilter(this);
            // A zero timer runs once the events already queued (the rest of the paint, posted calls)
            // have been handled.
            QTimer::singleShot(0, [] {
                Stamp("idle");
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool Painted = false;
};
