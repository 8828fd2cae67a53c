#include "FormatText.h"
#include "OperationTiming.h"
#include "TChipOperations.h"

#include <gtest/gtest.h>

namespace {

TEST(OperationTiming, ElapsedTextAndSpeed) {
    EXPECT_EQ(ElapsedText(0), "00:00:00.000");
    EXPECT_EQ(ElapsedText(3723004), "01:02:03.004");
    EXPECT_EQ(ElapsedText(90000000), "01:00:00.000"); // hours wrap at a day
    EXPECT_EQ(ElapsedText(4294967295u), "17:02:47.295");
    EXPECT_EQ(MulThenDiv(3932, 100, 16384), 23u);
    EXPECT_EQ(MulThenDiv(123, 100, 0), 0u);
    EXPECT_EQ(MulThenDiv(4294967295u, 4294967295u, 4294967295u), 4294967295u); // no overflow in the product
    EXPECT_EQ(SpeedOf(16777216, 200000), 83886u);
    EXPECT_EQ(SpeedOf(16777216, 0), 0u);
    // Fast transfers must not show a wrapped-round or negative speed.
    EXPECT_EQ(SpeedOf(8388608, 2), 4194304000u);
    EXPECT_EQ(SpeedOf(16777216, 1), 4294967295u);
}

TEST(OperationTiming, MessagesRunAtEveryKilobyte) {
    EXPECT_TRUE(IsYieldPoint(1024));
    EXPECT_TRUE(IsYieldPoint(2048));
    EXPECT_FALSE(IsYieldPoint(1280));
    EXPECT_FALSE(IsYieldPoint(3932));
}

TEST(OperationTiming, EraseTimeLimitGrowsWithTheChip) {
    EXPECT_EQ(TChipOperations::EraseTimeLimitMs(0), 60000u);
    EXPECT_EQ(TChipOperations::EraseTimeLimitMs(1048576), 60000u);
    EXPECT_EQ(TChipOperations::EraseTimeLimitMs(16777216), 400000u);
}

TEST(FormatText, FillsArgumentsAndSurvivesBadFormats) {
    const std::string rw = "%s - 速度: %d 字节/秒, 大小: %d 字节, 用时: %s";
    EXPECT_EQ(
        FormatText(rw, {std::string("读取"), int64_t{83886}, int64_t{16777216}, std::string("00:03:20.000")}),
        "读取 - 速度: 83886 字节/秒, 大小: 16777216 字节, 用时: 00:03:20.000");
    // A translation with more directives than arguments, a stray percent and an unknown directive.
    EXPECT_EQ(FormatText("%s %s %d", {std::string("a")}), "a %s %d");
    EXPECT_EQ(FormatText("100%% %x %", {}), "100% %x %");
    // A number where text was expected still prints the number.
    EXPECT_EQ(FormatText("[%s]", {int64_t{-5}}), "[-5]");
}

} // namespace
