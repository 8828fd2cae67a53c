// The USB driver's entry points, linked into this test over a fake CH341A that each test replaces.
#include "DriverTarget.h"
#include "TestPlatform.h"
#include "UsbioxLibrary.h"

namespace {

// Holds no state of its own. Every call reaches the test platform's current fake device, so once
// ReplaceDevice swaps the device, the other methods act on the new one.
class TUsbTarget final : public TDriverTarget {
public:
    std::string Name() const override { return "usbiox"; }
    // Hands out the driver's DriverExportByOrdinal that is linked into this binary, not a pointer
    // taken from a loaded library.
    DriverExportByOrdinalFn Exports() override { return DriverExportByOrdinal; }

    // Reset installs a default-constructed device ({}), which drops whatever a previous test
    // plugged in or wrote.
    void Reset() override { ReplaceDevice({}); }
    void Plug() override { CurrentDevice().Plug(); }
    void Unplug() override { CurrentDevice().Unplug(); }
    // Notifications are flushed through the library singleton, not through the device.
    void FlushEvents() override { TUsbioxLibrary::Instance().FlushNotifications(); }

    void PutFlash(uint32_t address, std::span<const uint8_t> data) override {
        CurrentDevice().Flash().WriteContent(address, static_cast<uint32_t>(data.size()), data.data());
    }
    std::vector<uint8_t> TakeEeprom(uint32_t address, uint32_t length) override {
        std::vector<uint8_t> bytes(length);
        // The EEPROM bytes are read straight from the chip behind the fake device's I2C bus, with
        // nothing in between.
        CurrentDevice().I2c().Chip().ReadContent(address, length, bytes.data());
        return bytes;
    }
};

} // namespace

TDriverTarget* UsbTarget() {
    // One shared instance, as with the simulated target.
    static TUsbTarget target;
    return &target;
}
