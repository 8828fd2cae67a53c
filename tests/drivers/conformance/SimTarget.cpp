// The emulated programmer, loaded the way the program loads a driver.
#include "DriverTarget.h"
#include "SimDriver.h"

#include <stdexcept>

namespace {

// Every TDriverTarget call goes to the one TSimDriver member. A zero result from configure,
// flashWrite or eepromRead becomes a std::runtime_error, so a test fails at the step that went
// wrong.
class TSimTarget final : public TDriverTarget {
public:
    std::string Name() const override { return "ch341sim"; }
    DriverExportByOrdinalFn Exports() override { return sim_.exportByOrdinal; }

    void Reset() override {
        // Reset configures the simulator with an empty string, which restores the default state
        // the interface describes. On a zero result the simulator's own lastError text becomes the
        // exception message.
        if (sim_.configure("") == 0)
            throw std::runtime_error(sim_.lastError());
    }
    // Plug and Unplug discard the simulator's result.
    void Plug() override { (void)sim_.plug(); }
    void Unplug() override { (void)sim_.unplug(); }
    void FlushEvents() override { sim_.flushEvents(); }

    void PutFlash(uint32_t address, std::span<const uint8_t> data) override {
        if (sim_.flashWrite(address, static_cast<uint32_t>(data.size()), data.data()) == 0)
            throw std::runtime_error("the emulated flash refused the content");
    }
    std::vector<uint8_t> TakeEeprom(uint32_t address, uint32_t length) override {
        // The vector is sized to length first so eepromRead can fill it in place through data().
        std::vector<uint8_t> bytes(length);
        if (sim_.eepromRead(address, length, bytes.data()) == 0)
            throw std::runtime_error("the emulated EEPROM refused the read");
        return bytes;
    }

private:
    TSimDriver sim_;
};

} // namespace

TDriverTarget* SimTarget() {
    // A function-local static, so every caller shares one emulator that is built on the first call
    // and keeps its state between tests until Reset is called.
    static TSimTarget target;
    return &target;
}
