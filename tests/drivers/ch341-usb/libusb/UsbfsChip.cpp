/*
 * Stands in for the kernel's usbdevfs for one CH341A by answering the ioctls that umockdev passes
 * to a UMockdevIoctlBase. Handle resolves each request's argument, takes mutex_, and dispatches
 * it: capability and driver queries, detaching or attaching the kernel driver, claiming and
 * releasing the interface (which opens and closes the fake chip), and submitting, discarding and
 * reaping bulk URBs. Submitted URBs wait in urbs_. Pump moves bytes between them and the chip,
 * feeding OUT URBs to TakeOut and filling IN URBs from SendIn, until neither side moves. Finish
 * writes the status and length into the client's URB, and Reap returns the oldest finished URB and
 * frees it.
 */
#include "UsbfsChip.h"

#include "Ch341Wire.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Returned by USBDEVFS_GET_CAPABILITIES as a raw 32-bit value.
constexpr uint32_t Capabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                  USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
// Reported by USBDEVFS_GETDRIVER while the kernel driver is bound and the interface is not
// claimed.
constexpr const char* KernelDriverName = "ch341-spi";

usbdevfs_urb& UrbOf(UMockdevIoctlData* data) {
    // Views the resolved bytes as the client's usbdevfs_urb. Finish writes status and
    // actual_length through this view.
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

void Complete(UMockdevIoctlClient* client, long result, int error = 0) {
    umockdev_ioctl_client_complete(client, result, error);
}

} // namespace

TUsbfsChip::TUsbfsChip(TFakeCh341& chip) : chip_(chip), handler_(umockdev_ioctl_base_new()) {
    // `this` is the signal's user data, so the object must not move; copying is deleted.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&TUsbfsChip::OnIoctl), this);
}

TUsbfsChip::~TUsbfsChip() {
    // The handler is disconnected first, so Handle can no longer run on this object. Then the
    // references held by unreaped URBs are released.
    g_signal_handlers_disconnect_by_data(handler_, this);
    std::lock_guard lock(mutex_);
    for (TUrb& urb : urbs_) {
        g_object_unref(urb.buffer);
        g_object_unref(urb.urb);
    }
    g_object_unref(handler_);
}

void TUsbfsChip::BindKernelDriver(bool bound) {
    std::lock_guard lock(mutex_);
    kernelDriver_ = bound;
}

void TUsbfsChip::HoldDiscardedUrbs(bool hold) {
    std::lock_guard lock(mutex_);
    holdDiscards_ = hold;
}

void TUsbfsChip::ReleaseHeld(uint8_t fill) {
    std::lock_guard lock(mutex_);
    for (TUrb& urb : urbs_)
        if (urb.held) {
            urb.held = false;
            if (urb.in) {
                // Held IN URBs come back full to their length with `fill`. Held OUT URBs keep
                // whatever length the chip had already taken.
                std::fill_n(urb.buffer->data, urb.length, fill);
                urb.done = urb.length;
            }
            Finish(urb, 0);
        }
}

void TUsbfsChip::Disconnect() {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
    for (TUrb& urb : urbs_)
        if (!urb.complete || urb.held) {
            urb.held = false;
            Finish(urb, -ESHUTDOWN);
        }
}

TUsbfsChip::TCounts TUsbfsChip::Counts() {
    std::lock_guard lock(mutex_);
    TCounts counts = counts_;
    // pending counts every URB not yet reaped, including finished ones that are waiting in urbs_.
    counts.pending = urbs_.size();
    return counts;
}

gboolean TUsbfsChip::OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client, gpointer self) {
    // Returning TRUE tells umockdev the request was handled. Handle does that for every request.
    return static_cast<TUsbfsChip*>(self)->Handle(client);
}

gboolean TUsbfsChip::Handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    // Requests without a size (discard) carry their value in the argument itself.
    const gsize size = _IOC_SIZE(request);
    UMockdevIoctlData* data =
        size > 0 ? umockdev_ioctl_data_resolve(arg, 0, size, &error) : UMOCKDEV_IOCTL_DATA(g_object_ref(arg));
    if (data == nullptr) {
        g_clear_error(&error);
        Complete(client, -1, EFAULT);
        return TRUE;
    }
    std::lock_guard lock(mutex_);
    // Reaps still work after a disconnect, so the client can collect URBs that ended with
    // -ESHUTDOWN. Reap answers ENODEV once none are left.
    if (disconnected_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) {
        Complete(client, -1, ENODEV);
    } else if (request == USBDEVFS_GET_CAPABILITIES) {
        std::memcpy(data->data, &Capabilities, sizeof Capabilities);
        Complete(client, 0);
    } else if (request == USBDEVFS_GETDRIVER) {
        auto& query = *reinterpret_cast<usbdevfs_getdriver*>(data->data);
        // A claim wins over the kernel binding. A claimed interface reports "usbfs", a bound
        // kernel driver reports its name, and otherwise there is no name and the answer is
        // ENODATA.
        const char* name = claimed_ ? "usbfs" : kernelDriver_ ? KernelDriverName : nullptr;
        if (query.interface != ch341::Interface || name == nullptr) {
            Complete(client, -1, ENODATA);
        } else {
            std::snprintf(query.driver, sizeof query.driver, "%s", name);
            Complete(client, 0);
        }
    } else if (request == USBDEVFS_IOCTL) {
        const auto& command = *reinterpret_cast<usbdevfs_ioctl*>(data->data);
        // Detaching is counted even when no kernel driver is bound, and that case fails with
        // ENODATA.
        if (command.ioctl_code == USBDEVFS_DISCONNECT) {
            ++counts_.detaches;
            const bool bound = kernelDriver_;
            kernelDriver_ = false;
            Complete(client, bound ? 0 : -1, bound ? 0 : ENODATA);
        } else if (command.ioctl_code == USBDEVFS_CONNECT) {
            ++counts_.attaches;
            // The kernel driver is rebound only while the interface is unclaimed. Otherwise the
            // request fails with EBUSY.
            kernelDriver_ = !claimed_;
            Complete(client, claimed_ ? -1 : 0, claimed_ ? EBUSY : 0);
        } else {
            ++counts_.unknownIoctls;
            Complete(client, -1, ENOTTY);
        }
    } else if (request == USBDEVFS_CLAIMINTERFACE) {
        ++counts_.claims;
        // A bound kernel driver blocks the claim, so a client must detach it first. The chip's
        // Open result is not checked.
        if (kernelDriver_) {
            Complete(client, -1, EBUSY);
        } else {
            claimed_ = true;
            (void)chip_.Open();
            Complete(client, 0);
        }
    } else if (request == USBDEVFS_RELEASEINTERFACE) {
        ++counts_.releases;
        // Release always succeeds, even without a claim, and closes the chip.
        claimed_ = false;
        chip_.Close();
        Complete(client, 0);
    } else if (request == USBDEVFS_SUBMITURB) {
        Submit(client, data);
    } else if (request == USBDEVFS_DISCARDURB) {
        Discard(client);
    } else if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
        Reap(client, data);
    } else {
        ++counts_.unknownIoctls;
        Complete(client, -1, ENOTTY);
    }
    g_object_unref(data);
    return TRUE;
}

void TUsbfsChip::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* data) {
    const usbdevfs_urb& request = UrbOf(data);
    const bool in = request.endpoint == ch341::EndpointIn;
    // Only bulk URBs on the two CH341 endpoints are accepted, with a non-negative length, and only
    // while the interface is claimed. Anything else gets EINVAL.
    if (request.type != USBDEVFS_URB_TYPE_BULK || (!in && request.endpoint != ch341::EndpointOut) ||
        request.buffer_length < 0 || !claimed_) {
        Complete(client, -1, EINVAL);
        return;
    }
    GError* error = nullptr;
    // Resolves the URB's buffer pointer field as buffer_length bytes of client memory. IN data is
    // written into this buffer, and OUT data is read from it.
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(request.buffer_length), &error);
    if (buffer == nullptr) {
        g_clear_error(&error);
        Complete(client, -1, EFAULT);
        return;
    }
    TUrb urb;
    urb.urb = UMOCKDEV_IOCTL_DATA(g_object_ref(data));
    urb.buffer = buffer;
    urb.in = in;
    urb.length = static_cast<std::size_t>(request.buffer_length);
    urbs_.push_back(urb);
    // The submit is answered before Pump, so the URB may already be finished by the time Pump
    // returns.
    Complete(client, 0);
    Pump();
}

void TUsbfsChip::Discard(UMockdevIoctlClient* client) {
    // The argument is the URB's address in the client.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong address = 0;
    std::memcpy(&address, arg->data,
                std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    ++counts_.discards;
    for (TUrb& urb : urbs_)
        if (urb.urb->client_addr == address && !urb.complete && !urb.held) {
            if (holdDiscards_)
                urb.held = true;
            else
                Finish(urb, -ENOENT);
            Complete(client, 0);
            return;
        }
    Complete(client, -1, EINVAL);
}

void TUsbfsChip::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* data) {
    // The chip gets one more chance to move data before the search, unless the device is gone.
    if (!disconnected_)
        Pump();
    const auto ready =
        std::find_if(urbs_.begin(), urbs_.end(), [](const TUrb& urb) { return urb.complete && !urb.held; });
    if (ready == urbs_.end()) {
        Complete(client, -1, disconnected_ ? ENODEV : EAGAIN);
        return;
    }
    (void)umockdev_ioctl_data_set_ptr(data, 0, ready->urb);
    Complete(client, 0);
    g_object_unref(ready->buffer);
    g_object_unref(ready->urb);
    urbs_.erase(ready);
}

void TUsbfsChip::Finish(TUrb& urb, int status) {
    urb.complete = true;
    urb.status = status;
    usbdevfs_urb& fields = UrbOf(urb.urb);
    fields.status = status;
    // actual_length is the byte count moved so far: a full IN fill, a partial OUT, or zero for a
    // URB discarded before any data moved.
    fields.actual_length = static_cast<int>(urb.done);
}

void TUsbfsChip::Pump() {
    // Because of the short-circuit, PumpIn runs only in a pass where PumpOut moved nothing, so
    // pending OUT data always goes to the chip first.
    while (PumpOut() || PumpIn()) {
    }
}

bool TUsbfsChip::PumpOut() {
    // OUT URBs go out one after another: the first unfinished one holds back the rest.
    const auto out = std::find_if(urbs_.begin(), urbs_.end(),
                                  [](const TUrb& urb) { return !urb.in && !urb.complete && !urb.held; });
    if (out == urbs_.end())
        return false;
    // The number of IN URBs still open goes to TakeOut, together with the room left in the OUT
    // URB.
    const auto waiting = static_cast<std::size_t>(std::count_if(
        urbs_.begin(), urbs_.end(), [](const TUrb& urb) { return urb.in && !urb.complete && !urb.held; }));
    const std::size_t taken = chip_.TakeOut(out->buffer->data + out->done, out->length - out->done, waiting);
    out->done += taken;
    // An OUT URB of 100 bytes that the chip takes as 64 and then 36 finishes on the second pass,
    // and a round trip is charged then. If nothing is taken, false stops Pump until the next
    // submit or reap.
    if (out->done == out->length) {
        chip_.ChargeRoundTrip();
        Finish(*out, 0);
        return true;
    }
    return taken > 0;
}

bool TUsbfsChip::PumpIn() {
    const auto in = std::find_if(urbs_.begin(), urbs_.end(),
                                 [](const TUrb& urb) { return urb.in && !urb.complete && !urb.held; });
    if (in == urbs_.end())
        return false;
    std::optional<std::vector<uint8_t>> packet = chip_.SendIn();
    if (!packet)
        return false;
    const std::size_t room = in->length - in->done;
    // With 10 bytes of room and a 32-byte packet, the first 10 bytes are copied, the rest are
    // dropped, and the URB ends with -EOVERFLOW.
    if (packet->size() > room) {
        // More than the URB can take: the kernel reports an overflow.
        std::copy_n(packet->begin(), room, in->buffer->data + in->done);
        in->done = in->length;
        Finish(*in, -EOVERFLOW);
        return true;
    }
    std::copy(packet->begin(), packet->end(), in->buffer->data + in->done);
    in->done += packet->size();
    // A packet shorter than ch341::PacketSize ends the URB early, as on a real bus. Full packets
    // keep filling it until its length is reached.
    if (packet->size() < ch341::PacketSize || in->done == in->length)
        Finish(*in, 0);
    return true;
}
