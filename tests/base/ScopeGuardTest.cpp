#include "ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ScopeGuardTest, RunsItsActionOnceOnEveryWayOut) {
    int runs = 0;
    {
        TScopeGuard guard([&] { ++runs; });
        EXPECT_EQ(runs, 0) << "not before the scope ends";
    }
    EXPECT_EQ(runs, 1);

    const auto leaveEarly = [&](bool early) {
        TScopeGuard guard([&] { ++runs; });
        if (early)
            return;
        throw std::runtime_error("failed");
    };
    leaveEarly(true);
    EXPECT_EQ(runs, 2);
    EXPECT_THROW(leaveEarly(false), std::runtime_error);
    EXPECT_EQ(runs, 3);
}

} // namespace
