#pragma once

#include "FakeDriverControl.h"
#include "TDriverLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

// Loads the recording driver through the normal ordinal binding and keeps a handle of its own on the
// same library, to reach the recorder.
class FakeDriverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Handle = dlopen(FAKE_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Handle, nullptr) << dlerror();
        auto state = reinterpret_cast<TFakeDriver* (*)()>(dlsym(Handle, "FakeDriverState"));
        Fire = reinterpret_cast<void (*)(uint32_t)>(dlsym(Handle, "FakeDriverFire"));
        ASSERT_NE(state, nullptr);
        ASSERT_NE(Fire, nullptr);
        Driver = state();
        *Driver = TFakeDriver{};
        ASSERT_TRUE(Library.LoadDriverLibrary(FAKE_DRIVER_PATH)) << Library.LoadError();
    }
    void TearDown() override {
        Library.FreeDriverLibrary();
        if (Handle)
            dlclose(Handle);
    }

    // The SPI transfers recorded so far, as the bytes sent.
    std::vector<std::vector<uint8_t>> Frames() const {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& call : Driver->Calls)
            if (call.Ordinal == DRIVER_ORDINAL_SPI_TRANSFER)
                frames.push_back(call.Sent);
        return frames;
    }

    void* Handle = nullptr;
    TFakeDriver* Driver = nullptr;
    void (*Fire)(uint32_t) = nullptr;
    TDriverLibrary Library;
};
