#pragma once

#include "SimDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every test starts from a fresh emulation. The clock is kept off the wall time so that counts of
// status polls are exact however loaded the machine is, and the busy times are the typical ones unless
// a test chooses others: a CH341SIM_TIMING the suite was started with does not reach it.
class SimAbiTest : public ::testing::Test {
protected:
    static TSimDriver& Driver() {
        static TSimDriver driver;
        return driver;
    }

    void SetUp() override {
        unsetenv("CH341SIM_TIMING");
        Driver().followWallTime(0);
    }
    void TearDown() override {
        Driver().registerDeviceNotify(0, "", nullptr);
        Driver().closeDevice(0);
        Driver().followWallTime(1);
    }

    TSimDriver& sim = Driver();
};
