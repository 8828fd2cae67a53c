#pragma once
// The operations against the emulated programmer, loaded like any driver library.
#include "OperationHarness.h"
#include "TProgrammerLink.h"
#include "ch341sim.h"

#include <gtest/gtest.h>

#include <random>

inline std::vector<uint8_t> RandomBytes(size_t Size, unsigned Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> bytes(Size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

class SimOperationFixture : public ::testing::Test, protected OperationRig {
protected:
    void Configure(const std::string& Ini) {
        ASSERT_NE(ch341sim_configure(Ini.c_str()), 0) << ch341sim_last_error();
        ch341sim_follow_wall_time(0);
        Link.CloseProgrammer();
        Link.OpenProgrammer(CH341SIM_PATH);
        ASSERT_TRUE(Link.Connected()) << Link.Library().LoadError();
        Window.OnProcessMessages = [this] { DeliverNotifications(); };
        ch341sim_reset_stats();
    }
    // What the window's message loop does for the programmer: its plug events arrive.
    void DeliverNotifications() {
        ch341sim_flush_events();
        Link.DeliverPendingNotifications();
    }
    std::vector<uint8_t> Flash() {
        std::vector<uint8_t> content(ch341sim_flash_size());
        ch341sim_flash_read(0, static_cast<uint32_t>(content.size()), content.data());
        return content;
    }
    // An operation that ended in a fault, as the user sees it: one error box whose text starts with
    // Error, no success box, the progress short of 100, the operation marked failed, the window enabled
    // again and the link as the fault left it.
    void ExpectFailure(const std::string& Name, const std::string& Error, bool Disconnected) {
        ASSERT_EQ(Window.Errors.size(), 1u) << Name;
        EXPECT_EQ(Window.Errors[0].rfind(Error, 0), 0u) << Name << ": " << Window.Errors[0];
        EXPECT_TRUE(Operations.LastFailed()) << Name;
        EXPECT_TRUE(Window.Infos.empty()) << Name << ": no success box";
        EXPECT_LT(Window.Progress.back(), 100) << Name;
        EXPECT_EQ(Link.Connected(), !Disconnected) << Name;
        EXPECT_EQ(Window.Enabled.back(), true) << Name;
    }
    Ch341SimStats Stats() {
        Ch341SimStats stats{};
        ch341sim_get_stats(&stats);
        return stats;
    }
};
