#pragma once

#include "Ch341Transport.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// How long an exchange waits past its time-out before it cancels what is left, and then for the
// cancellations to come back before it gives the transfers up (libusb reports cancellations promptly;
// this only guards against one that does not).
struct TLibusbGrace {
    std::chrono::milliseconds beforeCancel{2000};
    std::chrono::milliseconds afterCancel{2000};
};

// The transport over libusb-1.0: the chosen 1a86:5512 on the bus (in bus and port order), its kernel
// driver detached while the interface is claimed (no other programmer is touched), bulk exchanges as
// asynchronous transfers that are all in flight at once, and hotplug reports from an event thread of its own
// (or, where libusb has no hotplug, a presence poll every second).
class TLibusbTransport final : public TCh341Transport {
public:
    explicit TLibusbTransport(TLibusbGrace grace = {});
    ~TLibusbTransport() override;

    TLibusbTransport(const TLibusbTransport&) = delete;
    TLibusbTransport& operator=(const TLibusbTransport&) = delete;

    [[nodiscard]] TOpenResult Open() override;
    void Close() override;
    [[nodiscard]] bool CanOpen() override;
    [[nodiscard]] std::vector<TPresentProgrammer> Programmers() override;
    [[nodiscard]] bool Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) override;
    void Watch(TPresenceSink sink) override;

private:
    void StopWatching();
    void Report(bool arrived);
    void PollPresence();
    // Reports a programmer that is there while none is open, as an arrival.
    void ReportUnopened();
    [[nodiscard]] bool Present();
    // Whether a departing device is another programmer than the one that is open.
    [[nodiscard]] bool IsOtherThanOpen(libusb_device* device) const;
    static int LIBUSB_CALL OnHotplug(libusb_context* context, libusb_device* device,
                                     libusb_hotplug_event event, void* self);

    TLibusbGrace grace_;
    libusb_context* context_ = nullptr;
    std::string initError_;
    libusb_device_handle* handle_ = nullptr;
    bool reattachKernelDriver_ = false;
    std::atomic<int> openLocation_{-1}; // bus << 8 | address of the open device

    std::mutex sinkMutex_;
    TPresenceSink sink_;
    bool hotplugRegistered_ = false;
    libusb_hotplug_callback_handle hotplugHandle_ = 0;
    std::thread watcher_;
    std::atomic<bool> stopWatching_{false};
    std::mutex pollMutex_;
    std::condition_variable pollWake_;
};
