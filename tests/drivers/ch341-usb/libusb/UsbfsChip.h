#pragma once

#include "FakeCh341.h"

#include <umockdev.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// The kernel's usbdevfs interface of one CH341A, as umockdev hands its ioctls to a handler: claiming
// and releasing the interface, the kernel driver's binding, and bulk URBs that are submitted, reaped
// and discarded. URBs go to the fake chip packet by packet, so its flow control decides when an OUT URB
// is done, and its answers fill the IN URBs in the order they were submitted. Requests arrive on
// umockdev's worker thread; the controls below are for the test's thread.
class TUsbfsChip {
public:
    explicit TUsbfsChip(TFakeCh341& chip);
    ~TUsbfsChip();

    TUsbfsChip(const TUsbfsChip&) = delete;
    TUsbfsChip& operator=(const TUsbfsChip&) = delete;

    [[nodiscard]] UMockdevIoctlBase* Handler() const { return handler_; }

    void BindKernelDriver(bool bound);
    // Discards are taken but not carried out: those URBs stay with the "kernel" until ReleaseHeld.
    void HoldDiscardedUrbs(bool hold);
    // Gives the held URBs back as completed, with their IN buffers filled with `fill`.
    void ReleaseHeld(uint8_t fill);
    // The device is gone: what is pending ends with -ESHUTDOWN, every later request fails with ENODEV.
    void Disconnect();

    struct TCounts {
        int claims = 0;
        int releases = 0;
        int detaches = 0;
        int attaches = 0;
        int discards = 0;
        std::size_t pending = 0; // URBs submitted and not yet reaped
        std::size_t unknownIoctls = 0;
    };
    [[nodiscard]] TCounts Counts();

private:
    struct TUrb {
        UMockdevIoctlData* urb = nullptr; // owns a reference
        UMockdevIoctlData* buffer = nullptr;
        bool in = false;
        std::size_t length = 0;
        std::size_t done = 0;
        bool complete = false;
        bool held = false;
        int status = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    gboolean Handle(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* data);
    void Discard(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* data);
    // Moves data through the chip until nothing more moves.
    void Pump();
    [[nodiscard]] bool PumpOut();
    [[nodiscard]] bool PumpIn();
    void Finish(TUrb& urb, int status);

    TFakeCh341& chip_;
    UMockdevIoctlBase* handler_;
    std::mutex mutex_;
    std::deque<TUrb> urbs_; // in the order of submission
    bool kernelDriver_ = false;
    bool claimed_ = false;
    bool holdDiscards_ = false;
    bool disconnected_ = false;
    TCounts counts_;
};
