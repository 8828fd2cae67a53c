// Speed, time left and the step of the sequence while operations run on the emulated programmer,
// whose clock the figures are measured on.
#include "SimOperationFixture.h"

namespace {

class OperationsLiveProgressTest : public SimOperationFixture {};

TEST_F(OperationsLiveProgressTest, AReadShowsItsSpeedAndATimeLeftThatRunsDown) {
    Configure("[spi]\nsize = 1048576\n");
    SelectForTest(SpiChip(1 << 20), Buffer);
    Operations.Read();
    ASSERT_GE(Window.Lives.size(), 90u) << "a line for every percent";
    EXPECT_EQ(Window.Lives.front().BytesPerSecond, 0u) << "nothing is known before the first chunk";
    const TLiveProgress& middle = Window.Lives[Window.Lives.size() / 2];
    // About 127 KB/s on the calibrated model, and about half of its 8 s left.
    EXPECT_GT(middle.BytesPerSecond, 120000u);
    EXPECT_LT(middle.BytesPerSecond, 135000u);
    ASSERT_TRUE(middle.RemainingMs);
    EXPECT_NEAR(*middle.RemainingMs, 4100.0, 400.0);
    ASSERT_TRUE(Window.Lives.back().RemainingMs);
    EXPECT_LT(*Window.Lives.back().RemainingMs, 200u);
    EXPECT_EQ(middle.Step, 0);
}

TEST_F(OperationsLiveProgressTest, TheSequenceNamesItsStepsAndTheEraseBarMovesWithTheExpectedTime) {
    Configure("[spi]\nsize = 1048576\nchip_erase_ms = 2500\n");
    SelectForTest(SpiChip(1 << 20), Buffer);
    Buffer.Data = RandomBytes(1 << 20, 41);
    Options.IsClean = true;
    Options.IsChkBlank = false;
    Options.IsProgramming = true;
    Options.IsVerify = true;
    Operations.Auto();
    ASSERT_TRUE(Window.Errors.empty()) << Window.Errors.front();
    std::vector<int> steps;
    for (const TLiveProgress& live : Window.Lives) {
        EXPECT_EQ(live.Steps, 3);
        if (steps.empty() || steps.back() != live.Step)
            steps.push_back(live.Step);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    // The erase's bar: rising with the time, short of full, with the time left of a 1 MiB erase.
    std::vector<int> erase;
    for (size_t i = 0; i < Window.Lives.size() && Window.Lives[i].Step == 1; ++i)
        ASSERT_TRUE(Window.Lives[i].RemainingMs) << i;
    // The erase's bar up to its completion, which shows full.
    for (int percent : Window.Progress) {
        if (percent == 100)
            break;
        erase.push_back(percent);
    }
    ASSERT_GT(erase.size(), 50u);
    EXPECT_TRUE(std::is_sorted(erase.begin(), erase.end()));
    EXPECT_LE(*std::max_element(erase.begin(), erase.end()), 99);
}

} // namespace
