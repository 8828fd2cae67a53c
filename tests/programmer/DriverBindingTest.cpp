/*
 * Tests how Windows driver names map to Linux library names and how a path is resolved, then how
 * TDriverLibrary reports load failures and how TProgrammerLink drives the fake driver. Most of the
 * link tests read back the ordinal sequence the fake driver recorded, so they check the order of
 * calls as well as the results. That order is open device, set stream mode, register the
 * notification at start-up; unregister before close at shutdown. Driver notifications fired on the
 * driver's thread are only queued. They take effect when DeliverPendingNotifications runs or a
 * poster runs the handed-over task, and each outcome reaches a RecordingView as a device handle.
 */
#include "DriverPath.h"
#include "FakeDriverFixture.h"
#include "TProgrammerLink.h"

#include <filesystem>
#include <fstream>

namespace {

struct RecordingView : TConnectionStatusView {
    std::vector<int32_t> Shown;
    void ShowConnectionStatus(int32_t Handle) override { Shown.push_back(Handle); }
};

TEST(DriverPath, WindowsNamesMapToTheirLinuxLibraries) {
    // A trailing ".dll" in any case becomes ".so" on a lowercased name with "lib" in front. Names
    // that do not end in exactly ".dll", such as "NAME.DLLX" or "plain", pass unchanged, and
    // ".dll" alone gives "lib.so".
    const std::pair<const char*, const char*> cases[] = {
        {"USBIOX.DLL", "libusbiox.so"},     {"CH341SIM.DLL", "libch341sim.so"},
        {"ch341sim.dll", "libch341sim.so"}, {"Mixed.Dll", "libmixed.so"},
        {"libother.so", "libother.so"},     {"plain", "plain"},
        {"NAME.DLLX", "NAME.DLLX"},         {".dll", "lib.so"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(MapDriverName(given), expected) << given;
}

TEST(DriverPath, TheNameAsGivenWinsOverTheMappedOne) {
    const auto folder = std::filesystem::temp_directory_path() / "vellcrest-driverpath-test";
    std::filesystem::create_directories(folder);
    // Only the Windows name exists for USBIOX, and only the mapped name for CH341SIM.
    std::ofstream(folder / "USBIOX.DLL") << "x";
    std::ofstream(folder / "libch341sim.so") << "x";
    // The first folder does not exist and is passed over.
    const std::vector<std::string> folders{"/nonexistent-folder", folder.string()};

    EXPECT_EQ(ResolveDriverPath("USBIOX.DLL", folders), (folder / "USBIOX.DLL").string());
    EXPECT_EQ(ResolveDriverPath("CH341SIM.DLL", folders), (folder / "libch341sim.so").string());
    // Not found anywhere: the mapped name is left to the dynamic loader's search path.
    EXPECT_EQ(ResolveDriverPath("MISSING.DLL", folders), "libmissing.so");
    // EXPECT failures do not abort the test, so the folder is removed whatever the results.
    std::filesystem::remove_all(folder);
}

TEST(DriverBinding, MissingLibraryLeavesTheProgramNotConnected) {
    RecordingView view;
    {
        TProgrammerLink link(view);
        EXPECT_FALSE(link.OpenProgrammer("/nonexistent/NOSUCH.DLL"));
        EXPECT_FALSE(link.Library().Loaded());
        EXPECT_FALSE(link.Library().LoadError().empty());
        // Handle -1 means no programmer is connected.
        EXPECT_EQ(link.DeviceHandle(), -1);
        // Every entry point stays callable and fails.
        uint8_t frame[4] = {0x9F, 0, 0, 0};
        // Without a library the entry points still answer, the transfer returning 0.
        EXPECT_EQ(link.DriverApi().SpiTransfer(0, 0x80, 4, frame), 0);
        // The callback is called directly here; an arrival cannot open a device without a library,
        // so the handle stays -1.
        link.DeviceNotifyCallback(DRIVER_EVENT_ARRIVED);
        EXPECT_EQ(link.DeviceHandle(), -1);
    }
    // The view received exactly two handles, both -1.
    EXPECT_EQ(view.Shown, (std::vector<int32_t>{-1, -1}));
}

TEST(DriverBinding, LibraryWithoutOneOrdinalIsNotUsed) {
    TDriverLibrary library;
    // The fake library lacks ordinal 57, so loading fails and names that ordinal; the unbound
    // OpenDevice answers -1.
    EXPECT_FALSE(library.LoadDriverLibrary(FAKE_DRIVER_NO_SPI_PATH));
    EXPECT_NE(library.LoadError().find("57"), std::string::npos) << library.LoadError();
    EXPECT_EQ(library.Api().OpenDevice(0), -1);

    RecordingView view;
    TProgrammerLink link(view);
    EXPECT_FALSE(link.OpenProgrammer(FAKE_DRIVER_NO_SPI_PATH));
    EXPECT_FALSE(link.Connected());
    // The link shows the not-connected state once.
    EXPECT_EQ(view.Shown, (std::vector<int32_t>{-1}));
}

TEST(DriverBinding, TheFailureSaysWhichLibraryAndWhy) {
    const struct {
        std::string Name;
        TDriverLoadFailure Failure;
        std::string Detail; // a part of it
    } cases[] = {
        {"/nonexistent/NOSUCH.DLL", TDriverLoadFailure::CannotLoad, "libnosuch.so"},
        {NOT_A_DRIVER_PATH, TDriverLoadFailure::NoExportFunction, "DriverExportByOrdinal"},
        {FAKE_DRIVER_NO_SPI_PATH, TDriverLoadFailure::MissingEntryPoint, "57"},
        {FAKE_DRIVER_PATH, TDriverLoadFailure::None, ""},
    };
    // One library object is reused for every case, so each load must replace the previous failure,
    // and the successful last case leaves an empty detail.
    TDriverLibrary library;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(library.LoadDriverLibrary(c.Name), c.Failure == TDriverLoadFailure::None);
        EXPECT_EQ(library.Failure(), c.Failure);
        EXPECT_EQ(library.RequestedName(), c.Name);
        EXPECT_NE(library.FailureDetail().find(c.Detail), std::string::npos) << library.FailureDetail();
        EXPECT_EQ(library.FailureDetail().empty(), c.Detail.empty());
    }
}

class ProgrammerLinkTest : public FakeDriverFixture {
protected:
    RecordingView View;

    // The ordinals of the recorded driver calls, in call order.
    std::vector<unsigned> Ordinals() const {
        std::vector<unsigned> ordinals;
        for (const auto& call : Driver->Calls)
            ordinals.push_back(call.Ordinal);
        return ordinals;
    }
};

TEST_F(ProgrammerLinkTest, StartUpOpensSetsTheModeShowsTheStateThenRegisters) {
    Driver->OpenResult = 7;
    TProgrammerLink link(View);
    EXPECT_TRUE(link.OpenProgrammer(FAKE_DRIVER_PATH));
    EXPECT_EQ(link.DeviceHandle(), 7);
    EXPECT_EQ(View.Shown, (std::vector<int32_t>{7}));
    ASSERT_EQ(Ordinals(), (std::vector<unsigned>{DRIVER_ORDINAL_OPEN_DEVICE, DRIVER_ORDINAL_SET_STREAM_MODE,
                                                 DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY}));
    // The stream mode is set with the argument 0x81.
    EXPECT_EQ(Driver->Calls[1].Arg1, 0x81u);
    // The notification is registered with a routine set.
    EXPECT_TRUE(Driver->Calls[2].RoutineSet);
    for (const auto& call : Driver->Calls)
        EXPECT_EQ(call.Index, 0u);
    EXPECT_EQ(link.Library().CurrentTimeUs(), nullptr) << "a driver without the optional clock";
}

TEST_F(ProgrammerLinkTest, StartUpWithoutProgrammerStillSetsModeAndRegisters) {
    // Even when no programmer opens, the mode is set and the notification registered, so a later
    // arrival can still open the device.
    Driver->OpenResult = -1;
    TProgrammerLink link(View);
    EXPECT_FALSE(link.OpenProgrammer(FAKE_DRIVER_PATH));
    EXPECT_EQ(View.Shown, (std::vector<int32_t>{-1}));
    EXPECT_EQ(Ordinals(), (std::vector<unsigned>{DRIVER_ORDINAL_OPEN_DEVICE, DRIVER_ORDINAL_SET_STREAM_MODE,
                                                 DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY}));
}

TEST_F(ProgrammerLinkTest, NotificationsWaitForTheOwnersThread) {
    Driver->OpenResult = -1;
    TProgrammerLink link(View);
    link.OpenProgrammer(FAKE_DRIVER_PATH);
    Driver->Calls.clear();
    // The next open succeeds with handle 5.
    Driver->OpenResult = 5;

    // The fired event only queues on the link: no handle, no driver call.
    Fire(DRIVER_EVENT_ARRIVED); // delivered on the driver's own thread
    EXPECT_EQ(link.DeviceHandle(), -1) << "acted on the driver's thread";
    EXPECT_TRUE(Driver->Calls.empty());

    // Delivery reports one notification; the arrival opens the device and sets the mode but does
    // not register again.
    EXPECT_EQ(link.DeliverPendingNotifications(), 1);
    EXPECT_EQ(link.DeviceHandle(), 5);
    EXPECT_EQ(Ordinals(),
              (std::vector<unsigned>{DRIVER_ORDINAL_OPEN_DEVICE, DRIVER_ORDINAL_SET_STREAM_MODE}));
    EXPECT_EQ(View.Shown.back(), 5);

    // Removal closes device 0 and drops the handle before the state is shown.
    Driver->Calls.clear();
    Fire(DRIVER_EVENT_REMOVED);
    link.DeliverPendingNotifications();
    EXPECT_EQ(Ordinals(), (std::vector<unsigned>{DRIVER_ORDINAL_CLOSE_DEVICE}));
    EXPECT_EQ(View.Shown.back(), -1);

    // Any other event only refreshes the state.
    Driver->Calls.clear();
    const auto shown = View.Shown.size();
    Fire(1);
    link.DeliverPendingNotifications();
    EXPECT_TRUE(Driver->Calls.empty());
    EXPECT_EQ(View.Shown.size(), shown + 1);
    EXPECT_EQ(View.Shown.back(), -1);
}

TEST_F(ProgrammerLinkTest, APosterTakesTheNotificationToItsThread) {
    std::vector<TProgrammerLink::TTask> posted;
    TProgrammerLink link(View);
    // With a poster set, the notification is handed over as a task instead of waiting in the
    // queue, and nothing changes until that task runs.
    link.SetPoster([&posted](TProgrammerLink::TTask task) { posted.push_back(std::move(task)); });
    link.OpenProgrammer(FAKE_DRIVER_PATH);
    Fire(DRIVER_EVENT_REMOVED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(link.Connected());
    posted.front()();
    EXPECT_FALSE(link.Connected());
}

TEST_F(ProgrammerLinkTest, ShutDownCancelsTheNotificationBeforeClosing) {
    TProgrammerLink link(View);
    link.OpenProgrammer(FAKE_DRIVER_PATH);
    Driver->Calls.clear();
    // Shutdown unregisters the routine first (RoutineSet false), then closes the device.
    link.CloseProgrammer();
    ASSERT_EQ(Ordinals(),
              (std::vector<unsigned>{DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY, DRIVER_ORDINAL_CLOSE_DEVICE}));
    EXPECT_FALSE(Driver->Calls[0].RoutineSet);
    // A notification after the cancel reaches nobody.
    Fire(DRIVER_EVENT_ARRIVED);
    // A notification fired after the cancel is not queued, so nothing is delivered.
    EXPECT_EQ(link.DeliverPendingNotifications(), 0);
}

TEST_F(ProgrammerLinkTest, ShutDownWithoutProgrammerMakesNoClose) {
    Driver->OpenResult = -1;
    TProgrammerLink link(View);
    link.OpenProgrammer(FAKE_DRIVER_PATH);
    Driver->Calls.clear();
    link.CloseProgrammer();
    // With no programmer open, shutdown only unregisters and makes no close call.
    EXPECT_EQ(Ordinals(), (std::vector<unsigned>{DRIVER_ORDINAL_REGISTER_DEVICE_NOTIFY}));
}

} // namespace
