/*
 * Tests TDeviceNotifier, which passes plug events to one registered routine on a thread of its
 * own. Post(false) is delivered as 0 at once. Post(true) is delivered as 3 only once the probe
 * reports the device usable, or once the retry window (the first duration given) runs out,
 * retrying at the second duration. Flush waits until what was posted is delivered.
 * SetRoutine(nullptr) cancels: it waits out a routine already running and wakes a pending retry.
 * Record's globals let a test hold the routine mid-call and see whether it is still running.
 */
#include "DeviceNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The routine is a plain function pointer, so what it sees goes to globals.
std::mutex eventsMutex;
std::vector<uint32_t> events;
// While holdRoutine is set, Record spins before recording, so a test can cancel with the routine
// mid-call.
std::atomic<bool> holdRoutine{false};
std::atomic<bool> routineRunning{false};

void Record(uint32_t event) {
    // The flag is raised before the hold, so a test can tell that the routine has been entered; it
    // is cleared only after the event is stored.
    routineRunning = true;
    while (holdRoutine)
        std::this_thread::sleep_for(1ms);
    {
        std::lock_guard lock(eventsMutex);
        events.push_back(event);
    }
    routineRunning = false;
}

std::vector<uint32_t> Events() {
    std::lock_guard lock(eventsMutex);
    return events;
}

class NotifierTest : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(eventsMutex);
        events.clear();
        holdRoutine = false;
    }

    // A probe that says "usable" from its n-th call on (0: never).
    static TDeviceNotifier::TProbe UsableFrom(int n, std::atomic<int>& calls) {
        // With n = 3 the first two calls return false and the third true. With n = 0 every call
        // returns false but is still counted.
        return [n, &calls] { return ++calls >= n && n > 0; };
    }
};

TEST_F(NotifierTest, DeparturesAndArrivalsAreDeliveredInOrder) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(1, probes), {2000ms, 1ms});
    notifier.SetRoutine(Record);
    notifier.Post(false);
    notifier.Post(true);
    notifier.Flush();
    notifier.Post(false);
    notifier.Flush();
    // The order of posts is kept across flushes: departure, arrival, departure.
    EXPECT_EQ(Events(), (std::vector<uint32_t>{0, 3, 0}));
}

TEST_F(NotifierTest, AnArrivalWaitsUntilTheDeviceCanBeOpened) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(3, probes), {2000ms, 1ms});
    notifier.SetRoutine(Record);
    notifier.Post(true);
    notifier.Flush();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{3}));
    // Probing stops at the first usable answer: exactly three probes.
    EXPECT_EQ(probes, 3);
}

TEST_F(NotifierTest, AnArrivalIsReportedWhenTheRetryWindowEnds) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(0, probes), {20ms, 1ms});
    notifier.SetRoutine(Record);
    notifier.Post(true);
    notifier.Flush();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{3}));
    // More than one probe shows the arrival was retried before the 20 ms window gave out and
    // reported it anyway.
    EXPECT_GT(probes, 1);
}

TEST_F(NotifierTest, ADepartureDuringTheRetryDropsTheArrival) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(0, probes), {60s, 1ms});
    notifier.SetRoutine(Record);
    notifier.Post(true);
    while (probes < 2)
        std::this_thread::sleep_for(1ms);
    // The 60 s window keeps the arrival retrying, so this departure arrives while it is pending
    // and replaces it: only 0 is delivered.
    notifier.Post(false);
    notifier.Flush();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{0}));
}

TEST_F(NotifierTest, CancellingWaitsForARunningRoutineAndStopsDelivery) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(1, probes), {2000ms, 1ms});
    notifier.SetRoutine(Record);
    holdRoutine = true;
    notifier.Post(false);
    while (!routineRunning)
        std::this_thread::sleep_for(1ms);
    std::thread release([] {
        std::this_thread::sleep_for(20ms);
        holdRoutine = false;
    });
    // Cancelling blocks until the held Record returns, which happens once the helper thread clears
    // the hold after 20 ms.
    notifier.SetRoutine(nullptr);
    EXPECT_FALSE(routineRunning) << "the routine had ended when the cancellation returned";
    EXPECT_EQ(Events().size(), 1u);
    notifier.Post(true);
    notifier.Post(false);
    notifier.Flush();
    // Posts made after cancelling are never delivered.
    EXPECT_EQ(Events().size(), 1u);
    release.join();
}

TEST_F(NotifierTest, CancellingCutsAPendingArrivalShort) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(0, probes), {60s, 10s});
    notifier.SetRoutine(Record);
    notifier.Post(true);
    while (probes < 1)
        std::this_thread::sleep_for(1ms);
    notifier.SetRoutine(nullptr); // would hang for the window if the wait were not woken
    // The pending arrival was dropped rather than delivered.
    EXPECT_TRUE(Events().empty());
}

TEST_F(NotifierTest, ARoutineCanBeRegisteredAgainAfterCancelling) {
    std::atomic<int> probes{0};
    TDeviceNotifier notifier(UsableFrom(1, probes), {2000ms, 1ms});
    notifier.SetRoutine(Record);
    notifier.SetRoutine(nullptr);
    notifier.SetRoutine(Record);
    notifier.Post(true);
    notifier.Flush();
    // After re-registering, delivery resumes with the new routine.
    EXPECT_EQ(Events(), (std::vector<uint32_t>{3}));
}

} // namespace
