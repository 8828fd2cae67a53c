#include "DriverAbi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

void Ignore(uint32_t) {}

// The built library as the program loads it: one exported function, the seven entry points behind it.
TEST(UsbioxLibraryTest, ExportsOnlyTheOrdinalTable) {
    void* library = dlopen(USBIOX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto exportByOrdinal = reinterpret_cast<DriverExportByOrdinalFn>(dlsym(library, DRIVER_EXPORT_SYMBOL));
    ASSERT_NE(exportByOrdinal, nullptr);
    for (unsigned ordinal : {5u, 28u, 35u, 45u, 51u, 57u, 62u})
        EXPECT_NE(exportByOrdinal(ordinal), nullptr) << ordinal;
    EXPECT_EQ(exportByOrdinal(0), nullptr);
    EXPECT_EQ(exportByOrdinal(56), nullptr);
    EXPECT_EQ(dlsym(library, "OpenDevice"), nullptr);

    // Watching for plug events starts and stops cleanly, so the library can be unloaded afterwards.
    auto registerNotify = reinterpret_cast<DriverRegisterDeviceNotifyFn>(
        exportByOrdinal(DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY));
    EXPECT_NE(registerNotify(0, "", Ignore), 0);
    EXPECT_NE(registerNotify(0, "", nullptr), 0);
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
