#pragma once

#include "SimDriver.h"

#include <gtest/gtest.h>

// Every test starts from a fresh emulation. The clock is kept off the wall time so that counts of
// status polls are exact however loaded the machine is.
class SimAbiTest : public ::testing::Test {
protected:
    static TSimDriver& Driver() {
        static TSimDriver driver;
        return driver;
    }

    void SetUp() override { Driver().followWallTime(0); }
    void TearDown() override {
        Driver().registerDeviceNotify(0, "", nullptr);
        Driver().closeDevice(0);
        Driver().followWallTime(1);
    }

    TSimDriver& sim = Driver();
};
