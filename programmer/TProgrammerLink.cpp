#include "TProgrammerLink.h"

namespace {

// The library's entry points reach the chosen device through this index (TDriverLibrary::SelectDevice).
constexpr uint32_t DeviceIndex = 0;
constexpr uint32_t StreamModeMsbFirst = 0x81;

// The link that receives the driver's notifications. Guarded so that cancelling the notification
// cannot race with a notification the driver's thread is delivering at that moment.
std::mutex ActiveLinkLock;
TProgrammerLink* ActiveLink = nullptr;

} // namespace

TProgrammerLink::TProgrammerLink(TConnectionStatusView& View) : View(View) {}

TProgrammerLink::~TProgrammerLink() {
    CloseProgrammer();
}

bool TProgrammerLink::OpenProgrammer(const std::string& FileName) {
    DriverLibrary.LoadDriverLibrary(FileName);
    OpenDevice();
    View.ShowConnectionStatus(Handle);
    {
        std::lock_guard<std::mutex> guard(ActiveLinkLock);
        ActiveLink = this;
    }
    DriverApi().RegisterDeviceNotify(DeviceIndex, "", &TProgrammerLink::NotifyRoutine);
    NotifyRegistered = true;
    return Connected();
}

bool TProgrammerLink::SwitchDevice(uint32_t Index) {
    if (NotifyRegistered)
        DriverApi().RegisterDeviceNotify(DeviceIndex, "", nullptr);
    if (Handle != -1) {
        DriverApi().CloseDevice(DeviceIndex);
        Handle = -1;
    }
    {
        // Events of the device left behind mean nothing for the new one.
        std::lock_guard<std::mutex> guard(QueueLock);
        Pending.clear();
    }
    DriverLibrary.SelectDevice(Index);
    OpenDevice();
    View.ShowConnectionStatus(Handle);
    if (NotifyRegistered)
        DriverApi().RegisterDeviceNotify(DeviceIndex, "", &TProgrammerLink::NotifyRoutine);
    return Connected();
}

void TProgrammerLink::OpenDevice() {
    Handle = DriverApi().OpenDevice(DeviceIndex);
    ++Opens;
    // The stream mode is set whether or not the open succeeded, as the driver expects it after every open.
    DriverApi().SetStreamMode(DeviceIndex, StreamModeMsbFirst);
}

void TProgrammerLink::DeviceNotifyCallback(uint32_t Event) {
    if (Event == DRIVER_EVENT_REMOVED) {
        DriverApi().CloseDevice(DeviceIndex);
        Handle = -1;
    } else if (Event == DRIVER_EVENT_ARRIVED) {
        OpenDevice();
    }
    View.ShowConnectionStatus(Handle);
}

void TProgrammerLink::NotifyRoutine(uint32_t Event) {
    std::lock_guard<std::mutex> guard(ActiveLinkLock);
    if (ActiveLink != nullptr)
        ActiveLink->Post(Event);
}

void TProgrammerLink::Post(uint32_t Event) {
    if (PostToOwnerThread) {
        PostToOwnerThread([this, Event] { DeviceNotifyCallback(Event); });
        return;
    }
    std::lock_guard<std::mutex> guard(QueueLock);
    Pending.push_back(Event);
}

int TProgrammerLink::DeliverPendingNotifications() {
    std::deque<uint32_t> events;
    {
        std::lock_guard<std::mutex> guard(QueueLock);
        events.swap(Pending);
    }
    for (uint32_t event : events)
        DeviceNotifyCallback(event);
    return static_cast<int>(events.size());
}

bool TProgrammerLink::NoteRemovalSeenInDeviceList() {
    if (Handle == -1)
        return false;
    const uint32_t inUse = DriverLibrary.SelectedDevice();
    for (const TProgrammerDevice& device : DriverLibrary.Devices())
        if (device.Index == inUse)
            return false;
    DeviceNotifyCallback(DRIVER_EVENT_REMOVED);
    return true;
}

void TProgrammerLink::CloseProgrammer() {
    if (NotifyRegistered) {
        DriverApi().RegisterDeviceNotify(DeviceIndex, "", nullptr);
        NotifyRegistered = false;
    }
    {
        std::lock_guard<std::mutex> guard(ActiveLinkLock);
        if (ActiveLink == this)
            ActiveLink = nullptr;
    }
    if (Handle != -1) {
        DriverApi().CloseDevice(DeviceIndex);
        Handle = -1;
    }
    std::lock_guard<std::mutex> guard(QueueLock);
    Pending.clear();
}
