#pragma once

#include "TConnectionStatusView.h"
#include "TDriverLibrary.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

// The one connection to the programmer (device index 0, or the one chosen among several with
// Library().SelectDevice before OpenProgrammer, or SwitchDevice after): loads the driver library, opens
// the device, follows plug and unplug, and tells its view about every change.
//
// The driver calls the notification routine on a thread of its own. The link never acts there: it
// hands the event to PostToOwnerThread (the GUI posts it into its event loop) or, when no poster is
// set, queues it until the owner calls DeliverPendingNotifications on its own thread. Only one link
// at a time can receive notifications, because the driver's routine carries no context.
class TProgrammerLink {
public:
    using TTask = std::function<void()>;
    using TPoster = std::function<void(TTask)>;

    explicit TProgrammerLink(TConnectionStatusView& View);
    ~TProgrammerLink();
    TProgrammerLink(const TProgrammerLink&) = delete;
    TProgrammerLink& operator=(const TProgrammerLink&) = delete;

    TDriverLibrary& Library() { return DriverLibrary; }
    [[nodiscard]] const TDriverLibrary& Library() const { return DriverLibrary; }
    [[nodiscard]] const TDriverApi& DriverApi() const { return DriverLibrary.Api(); }

    // How notifications reach the owner's thread; set before OpenProgrammer.
    void SetPoster(TPoster Poster) { PostToOwnerThread = std::move(Poster); }

    // Start-up: load the library, open device 0, set the stream mode, show the state, register for
    // plug and unplug notifications. Returns whether a programmer is connected.
    bool OpenProgrammer(const std::string& FileName);

    // Another of several programmers: closes the one in use, opens device Index in its place and
    // follows its notifications from then on. Returns whether it is connected.
    bool SwitchDevice(uint32_t Index);

    // Acts on one device notification: 0 = removed, 3 = arrived; other codes only refresh the view.
    void DeviceNotifyCallback(uint32_t Event);

    // Runs the notifications queued since the last call (when no poster is set); returns how many ran.
    int DeliverPendingNotifications();

    // After a failed transfer: a programmer pulled out fails its transfers before its removal
    // notification arrives, so when the driver's device list no longer holds the one in use, this acts
    // as the notification will. Returns whether it did.
    bool NoteRemovalSeenInDeviceList();

    // Shut-down: cancels the notification, then closes the device if one is connected.
    void CloseProgrammer();

    [[nodiscard]] int32_t DeviceHandle() const { return Handle; }
    [[nodiscard]] bool Connected() const { return Handle != -1; }
    // Counts the opens of the device: a programmer pulled out and plugged in again (and whatever chip
    // sits in it now) gets a new number.
    [[nodiscard]] uint64_t OpenCount() const { return Opens; }

private:
    static void NotifyRoutine(uint32_t Event);
    void Post(uint32_t Event);
    void OpenDevice();

    TConnectionStatusView& View;
    TDriverLibrary DriverLibrary;
    TPoster PostToOwnerThread;
    int32_t Handle = -1;
    uint64_t Opens = 0;
    bool NotifyRegistered = false;

    std::mutex QueueLock;
    std::deque<uint32_t> Pending;
};
