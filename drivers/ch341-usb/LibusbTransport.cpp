#include "LibusbTransport.h"

#include "Ch341Wire.h"
#include "DriverAbi.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace {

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

// Where a device is plugged in, as the kernel names it: bus, then the ports from the root ("1-2.3").
std::string PortPath(libusb_device* device) {
    std::string path = std::to_string(libusb_get_bus_number(device));
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    for (int i = 0; i < depth; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

// The programmers in I2C/SPI mode on the list, in device-index order (bus, then ports), and whether a
// board in UART mode is there too.
std::vector<libusb_device*> ListProgrammers(libusb_context* context, TDeviceList& list, bool& uartSeen) {
    libusb_device** raw = nullptr;
    const ssize_t count = libusb_get_device_list(context, &raw);
    list.reset(raw);
    uartSeen = false;
    std::vector<std::pair<std::vector<int>, libusb_device*>> found;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(raw[i], &descriptor) != 0 || descriptor.idVendor != ch341::VendorId)
            continue;
        if (descriptor.idProduct == ch341::UartProductId)
            uartSeen = true;
        if (descriptor.idProduct != ch341::ProductId)
            continue;
        uint8_t ports[8];
        const int depth = libusb_get_port_numbers(raw[i], ports, sizeof ports);
        std::vector<int> key{libusb_get_bus_number(raw[i])};
        key.insert(key.end(), ports, ports + std::max(depth, 0));
        // Without a port path (an old kernel), the address keeps the order at least stable.
        key.push_back(depth > 0 ? 0 : libusb_get_device_address(raw[i]));
        found.emplace_back(std::move(key), raw[i]);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<libusb_device*> devices;
    for (const auto& entry : found)
        devices.push_back(entry.second);
    return devices;
}

// The index-th programmer in I2C/SPI mode, and whether a board in UART mode is there instead.
TFound FindProgrammer(libusb_context* context, TDeviceList& list, uint32_t index) {
    bool uartSeen = false;
    const std::vector<libusb_device*> devices = ListProgrammers(context, list, uartSeen);
    TFound found;
    if (index < devices.size())
        found.device = devices[index];
    else
        found.uartOnly = devices.empty() && uartSeen;
    return found;
}

// The serial number string, when the device has one and it can be read (opening for this claims nothing).
std::string SerialNumber(libusb_device* device, libusb_device_handle* open) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iSerialNumber == 0)
        return {};
    libusb_device_handle* handle = open;
    if (handle == nullptr && libusb_open(device, &handle) != 0)
        return {};
    unsigned char text[DRIVER_DEVICE_SERIAL_SIZE]{};
    const int length =
        libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof text - 1);
    if (handle != open)
        libusb_close(handle);
    return length > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
                      : "";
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

// One exchange's transfers and buffers of their own: libusb writes only there. Transfers may end on
// the event thread while later ones are still being submitted, so the submitter holds one count of its
// own until it is done.
struct TBatch {
    libusb_context* context = nullptr;
    std::atomic<int> pending{1};
    int completed = 0; // libusb's completion flag, written under its event-waiters lock
    std::vector<TTransferPtr> transfers;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<TBulkTransfer*> owners;

    std::atomic<bool> ended{false};

    void Done() {
        if (pending.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // Once `ended` is set the submitter may free the batch: nothing of it is touched after that.
        libusb_context* const events = context;
        libusb_lock_event_waiters(events);
        completed = 1;
        ended.store(true, std::memory_order_release);
        libusb_unlock_event_waiters(events);
    }
    [[nodiscard]] bool Ended() const { return ended.load(std::memory_order_acquire); }
};

void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer) {
    static_cast<TBatch*>(transfer->user_data)->Done();
}

// Batches whose transfers libusb never gave back. They stay allocated for good: a late completion
// then writes into memory that is still theirs.
void Abandon(std::unique_ptr<TBatch> batch) {
    static std::mutex mutex;
    static auto* abandoned = new std::vector<TBatch*>;
    std::lock_guard lock(mutex);
    abandoned->push_back(batch.release());
}

} // namespace

TLibusbTransport::TLibusbTransport(TLibusbGrace grace) : grace_(grace) {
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
    const TFound found = FindProgrammer(context_, list, Selected());
    if (found.device == nullptr)
        return {found.uartOnly ? TOpenStatus::UartMode : TOpenStatus::NotFound,
                Selected() == 0 ? std::string()
                                : "no programmer with device index " + std::to_string(Selected())};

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
    const TFound found = FindProgrammer(context_, list, Selected());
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

    auto batch = std::make_unique<TBatch>();
    batch->context = context_;
    batch->buffers.reserve(transfers.size());
    bool ok = true;
    auto submit = [&](TBulkTransfer& transfer) {
        TTransferPtr usb(libusb_alloc_transfer(0));
        if (!usb)
            return false;
        const bool in = transfer.direction == TBulkTransfer::TDirection::In;
        std::vector<uint8_t>& buffer = batch->buffers.emplace_back(transfer.length);
        if (!in)
            std::copy_n(transfer.data, transfer.length, buffer.begin());
        libusb_fill_bulk_transfer(usb.get(), handle_, in ? ch341::EndpointIn : ch341::EndpointOut,
                                  buffer.data(), static_cast<int>(transfer.length), OnTransferDone,
                                  batch.get(), timeoutMs);
        batch->pending.fetch_add(1, std::memory_order_acq_rel);
        if (libusb_submit_transfer(usb.get()) != 0) {
            batch->Done();
            return false;
        }
        batch->transfers.push_back(std::move(usb));
        batch->owners.push_back(&transfer);
        return true;
    };
    // Answers need somewhere to go before the commands that cause them are sent.
    for (auto direction : {TBulkTransfer::TDirection::In, TBulkTransfer::TDirection::Out})
        for (TBulkTransfer& transfer : transfers)
            if (ok && transfer.direction == direction)
                ok = submit(transfer);
    bool cancelled = false;
    auto cancel = [&] {
        for (TTransferPtr& usb : batch->transfers)
            (void)libusb_cancel_transfer(usb.get());
        cancelled = true;
    };
    if (!ok)
        cancel();

    // Each transfer carries the time-out itself; the deadline only guards against one that does not end.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) + grace_.beforeCancel;
    batch->Done();
    while (!batch->Ended()) {
        timeval slice{0, EventSliceMs * 1000};
        (void)libusb_handle_events_timeout_completed(context_, &slice, &batch->completed);
        const auto now = std::chrono::steady_clock::now();
        if (!cancelled && now >= deadline) {
            cancel();
        } else if (cancelled && now >= deadline + grace_.afterCancel && !batch->Ended()) {
            // libusb still holds transfers that point into the batch: it is left to them for good.
            Abandon(std::move(batch));
            return false;
        }
    }

    for (std::size_t i = 0; i < batch->transfers.size(); ++i) {
        const libusb_transfer& usb = *batch->transfers[i];
        TBulkTransfer& transfer = *batch->owners[i];
        transfer.actual = std::min(static_cast<std::size_t>(std::max(usb.actual_length, 0)), transfer.length);
        if (transfer.direction == TBulkTransfer::TDirection::In)
            std::copy_n(batch->buffers[i].begin(), transfer.actual, transfer.data);
        if (usb.status != LIBUSB_TRANSFER_COMPLETED)
            ok = false;
        if (transfer.direction == TBulkTransfer::TDirection::Out && transfer.actual != transfer.length)
            ok = false;
    }
    return ok && batch->transfers.size() == transfers.size();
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
    return FindProgrammer(context_, list, Selected()).device != nullptr;
}

std::vector<TPresentProgrammer> TLibusbTransport::Programmers() {
    if (context_ == nullptr)
        return {};
    TDeviceList list;
    bool uartSeen = false;
    std::vector<TPresentProgrammer> present;
    for (libusb_device* device : ListProgrammers(context_, list, uartSeen))
        present.push_back(
            {PortPath(device), SerialNumber(device, Location(device) == openLocation_ ? handle_ : nullptr)});
    return present;
}

void TLibusbTransport::ReportUnopened() {
    if (openLocation_.load() < 0 && Present())
        Report(true);
}

void TLibusbTransport::PollPresence() {
    bool present = Present();
    if (present && openLocation_.load() < 0)
        Report(true);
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
        // No enumeration flag: it would report the open programmer too. One that came between the
        // program's open and this registration is looked for once afterwards instead.
        const int result = libusb_hotplug_register_callback(
            context_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_NO_FLAGS, ch341::VendorId, ch341::ProductId, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug,
            this, &hotplugHandle_);
        if (result == LIBUSB_SUCCESS) {
            hotplugRegistered_ = true;
            ReportUnopened();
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
