#pragma once

#include "FakeCh341.h"
#include "UsbfsChip.h"

#include <umockdev.h>

#include <memory>
#include <string>
#include <vector>

// A umockdev test bed with one CH341A (1a86:5512) on bus 1, address 2: its sysfs entry with the
// descriptors, and /dev/bus/usb/001/002 answered by a TUsbfsChip over a fake chip. Needs the process to
// run under umockdev-wrapper (libumockdev-preload).
class TUsbTestBed {
public:
    explicit TUsbTestBed(const TFakeConfig& config = {});
    ~TUsbTestBed();

    TUsbTestBed(const TUsbTestBed&) = delete;
    TUsbTestBed& operator=(const TUsbTestBed&) = delete;

    // Whether the test runs inside umockdev's preload, which everything here needs.
    [[nodiscard]] static bool Available();

    [[nodiscard]] TFakeCh341& Chip() { return *chip_; }
    [[nodiscard]] TUsbfsChip& Usbfs() { return *usbfs_; }

    // Unplugging: the device node fails from now on, then the device leaves sysfs with a "remove"
    // uevent. Plugging it in again adds a fresh device (with an "add" uevent) at the same place.
    void Unplug();
    void Plug();

    // Another CH341A on port `port` of bus 1 (2 to 9; the first sits on port 1), with a usbdevfs of its
    // own: ExtraUsbfs(0) is the first one added.
    TFakeCh341& AddProgrammer(const TFakeConfig& config, int port);
    [[nodiscard]] TUsbfsChip& ExtraUsbfs(std::size_t index);

private:
    struct TExtra {
        std::unique_ptr<TFakeCh341> chip;
        std::unique_ptr<TUsbfsChip> usbfs;
        std::string node;
    };

    void Add();

    TFakeConfig config_;
    UMockdevTestbed* bed_;
    std::unique_ptr<TFakeCh341> chip_;
    std::unique_ptr<TUsbfsChip> usbfs_;
    std::string sysPath_;
    bool attached_ = false;
    std::vector<std::unique_ptr<TExtra>> extras_;
};
