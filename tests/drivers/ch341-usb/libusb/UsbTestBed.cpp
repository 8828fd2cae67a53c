/*
 * Builds a umockdev test bed that shows one fake CH341A at bus 1, address 2, and optionally more
 * on other ports of bus 1. Each programmer is a TFakeCh341 whose device node has its usbdevfs
 * ioctls answered by a TUsbfsChip. The constructor adds the first device through Add. Unplug cuts
 * that device off and removes it from sysfs. Plug runs Add again, which builds a fresh chip and
 * handler from the stored config. Extra programmers stay in extras_ until destruction, which
 * detaches every handler before dropping the bed.
 */
#include "UsbTestBed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Node of the first programmer. Add attaches the ioctl handler here, and Unplug and the destructor
// detach it; AddProgrammer builds its own nodes in the same form.
constexpr const char* DevNode = "/dev/bus/usb/001/002";

// A CH341A's descriptors as the kernel lists them: the device (vendor class, 1a86:5512, release 3.04),
// then its configuration with one interface holding bulk IN 0x82, bulk OUT 0x02 and interrupt IN 0x81.
constexpr const char* Description = "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                                    "N: bus/usb/001/002\n"
                                    "E: DEVNAME=/dev/bus/usb/001/002\n"
                                    "E: DEVTYPE=usb_device\n"
                                    "E: DRIVER=usb\n"
                                    "E: PRODUCT=1a86/5512/304\n"
                                    "E: BUSNUM=001\n"
                                    "E: DEVNUM=002\n"
                                    "E: MAJOR=189\n"
                                    "E: MINOR=1\n"
                                    "E: SUBSYSTEM=usb\n"
                                    "A: busnum=1\n"
                                    "A: devnum=2\n"
                                    "A: devpath=1\n"
                                    "A: speed=12\n"
                                    "A: idVendor=1a86\n"
                                    "A: idProduct=5512\n"
                                    "A: bcdDevice=0304\n"
                                    "A: bConfigurationValue=1\n"
                                    "A: bNumConfigurations=1\n"
                                    "A: bNumInterfaces= 1\n"
                                    "A: bMaxPacketSize0=8\n"
                                    "A: dev=189:1\n"
                                    "H: descriptors=12011001FF000008861A125504030002000109022700010100803009"
                                    "04000003FF010200070582022000000705020220000007058103080001\n";

// The same CH341A on another port of bus 1: its device number, node and sysfs entry follow the port.
std::string DescriptionAt(int port) {
    // Works on a copy, so Description itself stays the text of the first programmer on port 1.
    std::string text = Description;
    auto replace = [&text](const std::string& from, const std::string& to) {
        // The search resumes after the inserted text, not at its start. Without that, a
        // replacement that contains `from` would be found again and loop forever: on port 1,
        // "devpath=1" is replaced by "devpath=1".
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    char devnum[16];
    // The device number is the port plus one, in three digits: port 3 gives "004". This matches
    // the node that AddProgrammer builds for the same port.
    std::snprintf(devnum, sizeof devnum, "%03d", port + 1);
    replace("usb1/1-1", "usb1/1-" + std::to_string(port));
    replace("usb/001/002", std::string("usb/001/") + devnum);
    replace("DEVNUM=002", std::string("DEVNUM=") + devnum);
    replace("devnum=2", "devnum=" + std::to_string(port + 1));
    replace("devpath=1", "devpath=" + std::to_string(port));
    // The minor number follows the port itself, not the device number: port 3 gives MINOR=3 and
    // dev=189:3, like MINOR=1 for the first programmer on port 1.
    replace("MINOR=1", "MINOR=" + std::to_string(port));
    replace("dev=189:1", "dev=189:" + std::to_string(port));
    return text;
}

} // namespace

TFakeCh341& TUsbTestBed::AddProgrammer(const TFakeConfig& config, int port) {
    // Each TExtra lives on the heap, so the reference `extra` and the objects it owns stay put
    // when later calls grow extras_.
    auto& extra = *extras_.emplace_back(std::make_unique<TExtra>());
    extra.chip = std::make_unique<TFakeCh341>(config);
    // The TUsbfsChip holds a reference to the chip, so the chip is built first. Inside TExtra it
    // is also destroyed after the TUsbfsChip, because members are destroyed in reverse order.
    extra.usbfs = std::make_unique<TUsbfsChip>(*extra.chip);
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", port + 1);
    extra.node = node;
    GError* error = nullptr;
    // A failure carries the GError's message, or "unknown" when none was set, into a
    // runtime_error. The entry pushed above stays in extras_.
    if (!umockdev_testbed_add_from_string(bed_, DescriptionAt(port).c_str(), &error) ||
        !umockdev_testbed_attach_ioctl(bed_, extra.node.c_str(), extra.usbfs->Handler(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev test bed: " + message);
    }
    return *extra.chip;
}

TUsbfsChip& TUsbTestBed::ExtraUsbfs(std::size_t index) {
    // at() throws std::out_of_range for an index past the programmers added so far.
    return *extras_.at(index)->usbfs;
}

bool TUsbTestBed::Available() {
    // umockdev_in_mock_environment() only says whether a test bed exists; the preload is what counts.
    const char* preload = std::getenv("LD_PRELOAD");
    // Matches any LD_PRELOAD value that contains the preload library's name as a substring.
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// config_ is kept so that Plug can build a new chip with the same settings. It is initialised
// before bed_ because it is declared first.
TUsbTestBed::TUsbTestBed(const TFakeConfig& config) : config_(config), bed_(umockdev_testbed_new()) {
    Add();
}

TUsbTestBed::~TUsbTestBed() {
    // Handlers are detached before g_object_unref drops the bed. The TUsbfsChip objects are
    // destroyed later, with the members. Detach errors are ignored.
    for (const auto& extra : extras_)
        (void)umockdev_testbed_detach_ioctl(bed_, extra->node.c_str(), nullptr);
    if (attached_)
        (void)umockdev_testbed_detach_ioctl(bed_, DevNode, nullptr);
    g_object_unref(bed_);
}

// Replaces any earlier chip and handler, so a replugged device starts from a new chip state.
// attached_ becomes true only when both the sysfs entry and the ioctl handler were set up.
void TUsbTestBed::Add() {
    chip_ = std::make_unique<TFakeCh341>(config_);
    usbfs_ = std::make_unique<TUsbfsChip>(*chip_);
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bed_, Description, &error) ||
        !umockdev_testbed_attach_ioctl(bed_, DevNode, usbfs_->Handler(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev test bed: " + message);
    }
    attached_ = true;
    // The sysfs path of the first programmer: the "P:" line of Description under /sys. Unplug uses
    // it to send "remove" and delete the device.
    sysPath_ = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";
}

void TUsbTestBed::Unplug() {
    // Disconnect comes first, so pending URBs end with -ESHUTDOWN and requests fail with ENODEV
    // before the node loses its handler.
    usbfs_->Disconnect();
    if (attached_)
        (void)umockdev_testbed_detach_ioctl(bed_, DevNode, nullptr);
    // Cleared so the destructor does not detach the same node a second time.
    attached_ = false;
    // umockdev 0.17 removes the device without a uevent of its own.
    umockdev_testbed_uevent(bed_, sysPath_.c_str(), "remove");
    umockdev_testbed_remove_device(bed_, sysPath_.c_str());
}

void TUsbTestBed::Plug() {
    // The device comes back at the same node and sysfs path, with the chip state from the stored
    // config.
    Add();
}
