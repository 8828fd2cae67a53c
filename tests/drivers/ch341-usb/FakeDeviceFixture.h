#pragma once

#include "Ch341Driver.h"
#include "FakeCh341.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// 24-series size classes by model number, each with the smallest page the chip table gives its parts.
struct TModelPage {
    uint32_t model;
    uint32_t page;
};
inline constexpr TModelPage SmallestPages[] = {{0, 8},  {1, 8},   {4, 16},   {5, 32},
                                               {8, 64}, {9, 128}, {10, 128}, {11, 256}};

// A driver opened on a fake CH341A in MSB-first SPI mode. Every test checks at the end that each
// segment the driver sent was well formed and that no SPI data went out without a chip select.
class FakeDeviceTest : public testing::Test {
protected:
    static constexpr uint32_t Mode = 0x81;
    static constexpr uint32_t ChipSelect0 = 0x80;

    void SetUp() override { Start({}); }

    void Start(const TFakeConfig& config) {
        driver_.reset();
        device_ = std::make_unique<TFakeCh341>(config);
        driver_ = std::make_unique<TCh341Driver>(*device_, device_->Clock());
        ASSERT_EQ(driver_->Open().status, TOpenStatus::Opened);
        ASSERT_TRUE(driver_->SetStreamMode(Mode));
        device_->ClearLog();
    }

    void TearDown() override {
        EXPECT_EQ(device_->MalformedSegments(), 0u);
        EXPECT_EQ(device_->SegmentsOutsideChipSelect(), 0u);
    }

    std::unique_ptr<TFakeCh341> device_;
    std::unique_ptr<TCh341Driver> driver_;
};
