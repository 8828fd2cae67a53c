#include "LibusbTransport.h"

#include "Ch341Wire.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Cancelled transfers report back promptly; this only guards against a libusb that does not.
constexpr auto CancelGrace = std::chrono::seconds(2);
constexpr auto PollInterval = std::chrono::seconds(1);
constexpr int EventSliceMs = 250;

struct TDeviceListDeleter {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using TDeviceList = std::unique_ptr<libusb_device*[], TDeviceListDeleter>;

struct TTransferDeleter {
    void operator()(libusb_transfer* transfer) const { libusb_free_transfer(transfer); }
};
using TTransferPtr = std::unique_ptr<libusb_transfer, TTransferDeleter>;

struct TFound {
    libusb_device* device = nullptr; // valid while the list lives
    bool uartOnly = false;
};

// The first programmer in I2C/SPI mode, and whether a board in UART mode is there instead.
TFound FindProgrammer(libusb_context* context, TDeviceList& list) {
    libusb_device** raw = nullptr;
    const ssize_t count = libusb_get_device_list(context, &raw);
    list.reset(raw);
    TFound found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(raw[i], &descriptor) != 0 || descriptor.idVendor != ch341::VendorId)
            continue;
        if (descriptor.idProduct == ch341::ProductId) {
            found.device = raw[i];
            found.uartOnly = false;
            return found;
        }
        if (descriptor.idProduct == ch341::UartProductId)
            found.uartOnly = true;
    }
    return found;
}

int Location(libusb_device* device) {
    return libusb_get_bus_number(device) << 8 | libusb_get_device_address(device);
}

std::string ErrorText(const char* what, int code) {
    return std::string(what) + ": " + libusb_strerror(code);
}

TOpenStatus StatusOf(int code) {
    switch (code) {
    case LIBUSB_ERROR_ACCESS:
        return TOpenStatus::NoPermission;
    case LIBUSB_ERROR_BUSY:
        return TOpenStatus::Busy;
    case LIBUSB_ERROR_NO_DEVICE:
        return TOpenStatus::NotFound;
    default:
        return TOpenStatus::Failed;
    }
}

// Transfers may end on the event thread while later ones are still being submitted, so the submitter
// holds one count of its own until it is done.
struct TBatch {
    std::atomic<int> pending{1};
    int completed = 0; // libusb's completion flag: set when nothing is pending

    void Done() {
        if (pending.fetch_sub(1) == 1)
            completed = 1;
    }
};

void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer) {
    static_cast<TBatch*>(transfer->user_data)->Done();
}

} // namespace

TLibusbTransport::TLibusbTransport() {
    const int result = libusb_init(&context_);
    if (result != 0) {
        context_ = nullptr;
        initError_ = ErrorText("libusb_init", result);
    }
}

TLibusbTransport::~TLibusbTransport() {
    StopWatching();
    Close();
    if (context_ != nullptr)
        libusb_exit(context_);
}

TOpenResult TLibusbTransport::Open() {
    Close();
    if (context_ == nullptr)
        return {TOpenStatus::Failed, initError_};
    TDeviceList list;
    const TFound found = FindProgrammer(context_, list);
    if (found.device == nullptr)
        return {found.uartOnly ? TOpenStatus::UartMode : TOpenStatus::NotFound, {}};

    libusb_device_handle* handle = nullptr;
    int result = libusb_open(found.device, &handle);
    if (result != 0)
        return {StatusOf(result), ErrorText("open", result)};
    // Linux binds its own SPI driver to the programmer; it is given back on close.
    bool reattach = false;
    if (libusb_kernel_driver_active(handle, ch341::Interface) == 1) {
        result = libusb_detach_kernel_driver(handle, ch341::Interface);
        if (result != 0) {
            libusb_close(handle);
            return {StatusOf(result), ErrorText("detaching the kernel driver", result)};
        }
        reattach = true;
    }
    int configuration = 0;
    if (libusb_get_configuration(handle, &configuration) == 0 && configuration != ch341::Configuration)
        result = libusb_set_configuration(handle, ch341::Configuration);
    if (result == 0)
        result = libusb_claim_interface(handle, ch341::Interface);
    if (result != 0) {
        if (reattach)
            (void)libusb_attach_kernel_driver(handle, ch341::Interface);
        libusb_close(handle);
        return {StatusOf(result), ErrorText("claiming the interface", result)};
    }
    handle_ = handle;
    reattachKernelDriver_ = reattach;
    openLocation_ = Location(found.device);
    return {TOpenStatus::Opened, {}};
}

void TLibusbTransport::Close() {
    if (handle_ == nullptr)
        return;
    openLocation_ = -1;
    // After an unplug these fail, which changes nothing: the handle is dead either way.
    (void)libusb_release_interface(handle_, ch341::Interface);
    if (reattachKernelDriver_)
        (void)libusb_attach_kernel_driver(handle_, ch341::Interface);
    libusb_close(handle_);
    handle_ = nullptr;
    reattachKernelDriver_ = false;
}

bool TLibusbTransport::CanOpen() {
    if (context_ == nullptr)
        return false;
    TDeviceList list;
    const TFound found = FindProgrammer(context_, list);
    if (found.device == nullptr)
        return false;
    if (openLocation_ == Location(found.device))
        return true;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(found.device, &handle) != 0)
        return false;
    libusb_close(handle);
    return true;
}

bool TLibusbTransport::Exchange(std::span<TBulkTransfer> transfers, unsigned timeoutMs) {
    for (TBulkTransfer& transfer : transfers)
        transfer.actual = 0;
    if (handle_ == nullptr)
        return false;

    TBatch batch;
    std::vector<TTransferPtr> submitted;
    std::vector<TBulkTransfer*> owners;
    bool ok = true;
    auto submit = [&](TBulkTransfer& transfer) {
        TTransferPtr usb(libusb_alloc_transfer(0));
        if (!usb)
            return false;
        const bool in = transfer.direction == TBulkTransfer::TDirection::In;
        libusb_fill_bulk_transfer(usb.get(), handle_, in ? ch341::EndpointIn : ch341::EndpointOut,
                                  transfer.data, static_cast<int>(transfer.length), OnTransferDone, &batch,
                                  timeoutMs);
        ++batch.pending;
        if (libusb_submit_transfer(usb.get()) != 0) {
            batch.Done();
            return false;
        }
        submitted.push_back(std::move(usb));
        owners.push_back(&transfer);
        return true;
    };
    // Answers need somewhere to go before the commands that cause them are sent.
    for (auto direction : {TBulkTransfer::TDirection::In, TBulkTransfer::TDirection::Out})
        for (TBulkTransfer& transfer : transfers)
            if (ok && transfer.direction == direction)
                ok = submit(transfer);
    if (!ok)
        for (TTransferPtr& usb : submitted)
            (void)libusb_cancel_transfer(usb.get());

    // Each transfer carries the time-out itself; the deadline only guards against one that does not end.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs) + CancelGrace;
    bool cancelled = !ok;
    batch.Done();
    while (batch.completed == 0) {
        timeval slice{0, EventSliceMs * 1000};
        (void)libusb_handle_events_timeout_completed(context_, &slice, &batch.completed);
        const auto now = std::chrono::steady_clock::now();
        if (!cancelled && now >= deadline) {
            for (TTransferPtr& usb : submitted)
                (void)libusb_cancel_transfer(usb.get());
            cancelled = true;
        } else if (cancelled && now >= deadline + CancelGrace) {
            // Freeing a transfer libusb still holds would be worse than losing it.
            for (TTransferPtr& usb : submitted)
                (void)usb.release();
            return false;
        }
    }

    for (std::size_t i = 0; i < submitted.size(); ++i) {
        const libusb_transfer& usb = *submitted[i];
        TBulkTransfer& transfer = *owners[i];
        transfer.actual = static_cast<std::size_t>(usb.actual_length);
        if (usb.status != LIBUSB_TRANSFER_COMPLETED)
            ok = false;
        if (transfer.direction == TBulkTransfer::TDirection::Out && transfer.actual != transfer.length)
            ok = false;
    }
    return ok && submitted.size() == transfers.size();
}

void TLibusbTransport::Report(bool arrived) {
    std::lock_guard lock(sinkMutex_);
    if (sink_)
        sink_(arrived);
}

bool TLibusbTransport::IsOtherThanOpen(libusb_device* device) const {
    const int open = openLocation_;
    return open >= 0 && open != Location(device);
}

int LIBUSB_CALL TLibusbTransport::OnHotplug(libusb_context* /*context*/, libusb_device* device,
                                            libusb_hotplug_event event, void* self) {
    auto& transport = *static_cast<TLibusbTransport*>(self);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        transport.Report(true);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT && !transport.IsOtherThanOpen(device))
        transport.Report(false);
    return 0;
}

bool TLibusbTransport::Present() {
    TDeviceList list;
    return FindProgrammer(context_, list).device != nullptr;
}

void TLibusbTransport::PollPresence() {
    bool present = Present();
    std::unique_lock lock(pollMutex_);
    while (!pollWake_.wait_for(lock, PollInterval, [this] { return stopWatching_.load(); })) {
        lock.unlock();
        const bool now = Present();
        if (now != present)
            Report(now);
        present = now;
        lock.lock();
    }
}

void TLibusbTransport::Watch(TPresenceSink sink) {
    StopWatching();
    if (!sink || context_ == nullptr)
        return;
    {
        std::lock_guard lock(sinkMutex_);
        sink_ = std::move(sink);
    }
    stopWatching_ = false;
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
        // No enumeration of devices already there: the program has opened those itself.
        const int result = libusb_hotplug_register_callback(
            context_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_NO_FLAGS, ch341::VendorId, ch341::ProductId, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug,
            this, &hotplugHandle_);
        if (result == LIBUSB_SUCCESS) {
            hotplugRegistered_ = true;
            watcher_ = std::thread([this] {
                while (!stopWatching_) {
                    timeval slice{0, EventSliceMs * 1000};
                    (void)libusb_handle_events_timeout_completed(context_, &slice, nullptr);
                }
            });
            return;
        }
    }
    watcher_ = std::thread([this] { PollPresence(); });
}

void TLibusbTransport::StopWatching() {
    {
        std::lock_guard lock(pollMutex_);
        stopWatching_ = true;
    }
    pollWake_.notify_all();
    if (hotplugRegistered_) {
        libusb_hotplug_deregister_callback(context_, hotplugHandle_);
        hotplugRegistered_ = false;
    }
    if (context_ != nullptr)
        libusb_interrupt_event_handler(context_);
    if (watcher_.joinable())
        watcher_.join();
    // A callback running on another thread's event handling finishes before the sink goes.
    std::lock_guard lock(sinkMutex_);
    sink_ = nullptr;
}
