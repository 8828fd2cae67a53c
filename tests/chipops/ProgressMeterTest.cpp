// Speed, time left and the timed bar, on a clock the test moves by hand.
#include "TProgressMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressMeterTest, SpeedIsTakenOverTheWindowNotTheWholeRun) {
    TProgressMeter meter(3000);
    meter.Start(1000, 1000000);
    EXPECT_EQ(meter.BytesPerSecond(), 0u);
    EXPECT_FALSE(meter.RemainingMs());
    // A slow first ten seconds (1 KB/s), then 10 KB/s: after three seconds of the fast part only the
    // fast speed counts.
    uint64_t done = 0;
    uint32_t now = 1000;
    for (int i = 0; i < 10; ++i)
        meter.Update(now += 1000, done += 1000);
    EXPECT_EQ(meter.BytesPerSecond(), 1000u);
    for (int i = 0; i < 5; ++i)
        meter.Update(now += 1000, done += 10000);
    EXPECT_EQ(meter.BytesPerSecond(), 10000u);
    ASSERT_TRUE(meter.RemainingMs());
    EXPECT_EQ(*meter.RemainingMs(), (1000000 - done) * 1000 / 10000);
}

TEST(ProgressMeterTest, EdgeCases) {
    TProgressMeter meter(3000);
    meter.Start(0, 100);
    meter.Update(0, 50);
    EXPECT_EQ(meter.BytesPerSecond(), 0u) << "no time has passed";
    meter.Update(500, 100);
    EXPECT_EQ(meter.BytesPerSecond(), 100u) << "the later count at the same time replaced the earlier";
    EXPECT_EQ(meter.RemainingMs(), 0u) << "all done";
    // The tick count wraps round: differences still hold.
    meter.Start(UINT32_MAX - 499, 4000);
    meter.Update(500, 1000);
    EXPECT_EQ(meter.BytesPerSecond(), 1000u);
    EXPECT_EQ(meter.RemainingMs(), 3000u);
}

TEST(ProgressMeterTest, TheTimedBarMovesWithTheExpectedTimeAndStopsShortOfFull) {
    EXPECT_EQ(TProgressMeter::TimedPercent(0, 20000), 0);
    EXPECT_EQ(TProgressMeter::TimedPercent(5000, 20000), 25);
    EXPECT_EQ(TProgressMeter::TimedPercent(19999, 20000), 99);
    EXPECT_EQ(TProgressMeter::TimedPercent(60000, 20000), 99) << "a slow chip does not show done";
    EXPECT_EQ(TProgressMeter::TimedPercent(10, 0), 99);
}

TEST(ProgressMeterTest, TheLineHoldsOnlyWhatIsKnown) {
    EXPECT_EQ(TLiveProgress{}.Text(), "");
    EXPECT_EQ((TLiveProgress{131072, 83000, 2, 4}.Text()), "[2/4] 128.0 KB/s -00:01:23");
    EXPECT_EQ((TLiveProgress{2048, std::nullopt, 0, 0}.Text()), "2.0 KB/s");
    EXPECT_EQ((TLiveProgress{0, std::nullopt, 1, 4}.Text()), "[1/4]");
    EXPECT_EQ((TLiveProgress{1, 3600000 * 25u, 0, 0}.Text()), "0.0 KB/s -25:00:00");
}

} // namespace
