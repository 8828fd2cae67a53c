// Read, program, verify and smart write (one 4 KiB sector changed) of a 16 MiB SPI flash, and read and
// program of a 64 MiB one (four address bytes inside an EN4B/EX4B frame), on the emulated programmer,
// loaded through the programmer link as the program loads it. For each operation it prints the host CPU time,
// split into the emulation's share and the program's own, and the time the operation takes on the emulated
// programmer's clock, beside two goals: the program's own CPU time stays under 5% of the modelled
// time, and a read takes within 5% of what a real CH341A takes (33 s per 4 MiB, measured). With
// CH341SIM_TIMING=max the chip's busy times are the data sheets' maxima.
//
// The emulation runs inside this process, so its CPU time is learnt by recording every SPI frame an
// operation sends (through a driver library in front of the emulator) and replaying the frames
// straight into the emulator from the same starting state.
#include "MicrowireBench.h"
#include "OperationHarness.h"
#include "RecordingDriver.h"
#include "SpiEepromBench.h"
#include "ch341sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t MiB = 1 << 20;
constexpr uint64_t SpiHz = 1500000;
constexpr double RealSecondsPer4MiB = 33.0;
constexpr int Runs = 5;
// The emulated programmer's defaults: each 32-byte segment of an exchange, and a page program's busy
// time in the typical and the maximum timing profile.
constexpr uint64_t UsbPacketUs = 70;
constexpr double PeerGoalSeconds = 234.0;

double PageProgramUs() {
    const char* timing = std::getenv("CH341SIM_TIMING");
    return timing != nullptr && std::string(timing) == "max" ? 3000.0 : 700.0;
}

enum class TOperation { Read, Program, Verify, SmartWrite };

// The sector a smart write finds changed: its bits inverted on the chip, so it needs an erase.
constexpr int32_t ChangedSector = 0x7F3000;
constexpr int32_t SectorBytes = 4096;

const char* NameOf(TOperation Operation) {
    switch (Operation) {
    case TOperation::Read:
        return "read";
    case TOperation::Program:
        return "program";
    case TOperation::Verify:
        return "verify";
    case TOperation::SmartWrite:
        return "smart";
    }
    return "";
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<uint8_t> RandomBytes(size_t Size) {
    std::mt19937 random(20240611);
    std::vector<uint8_t> bytes(Size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

Ch341SimStats Stats() {
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    return stats;
}

// Keeps the copies of the dry run from being optimised away.
volatile uint8_t Sink = 0;

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

class TBench : public OperationRig {
public:
    TBench(void* Recorder, int32_t FlashSize)
        : Start(reinterpret_cast<RecorderStartFn>(dlsym(Recorder, RECORDER_START_SYMBOL))),
          Stop(reinterpret_cast<RecorderStopFn>(dlsym(Recorder, RECORDER_STOP_SYMBOL))), FlashSize(FlashSize),
          Content(RandomBytes(static_cast<size_t>(FlashSize))) {
        Window.OnProcessMessages = [this] { Link.DeliverPendingNotifications(); };
        Options.IsWriteCompleteVerify = false; // program alone; the read-back is the verify figure
    }

    // A fresh flash (erased for program, holding Content otherwise), the buffer as the operation finds
    // it, the driver library opened through the link, statistics cleared. Above 16 MiB the chip is a
    // W25Q512-like part driven with EN4B/EX4B.
    bool Prepare(TOperation Operation, const char* Library) {
        const bool large = FlashSize > 16 * MiB;
        const std::string ini =
            "[programmer]\nspi_hz = " + std::to_string(SpiHz) +
            "\n[spi]\nsize = " + std::to_string(FlashSize) +
            (large ? "\njedec = EF4020\nrems = EF19\n" : "\njedec = EF4018\nrems = EF17\n");
        if (ch341sim_configure(ini.c_str()) == 0) {
            std::printf("cannot configure the emulated programmer: %s\n", ch341sim_last_error());
            return false;
        }
        // Modelled time must not stretch when this machine is slow.
        ch341sim_follow_wall_time(0);
        if (Operation != TOperation::Program)
            ch341sim_flash_write(0, FlashSize, Content.data());
        if (Operation == TOperation::SmartWrite) {
            std::vector<uint8_t> changed(Content.begin() + ChangedSector,
                                         Content.begin() + ChangedSector + SectorBytes);
            for (auto& b : changed)
                b = static_cast<uint8_t>(~b);
            ch341sim_flash_write(ChangedSector, SectorBytes, changed.data());
        }
        SelectForTest(WithSectors(large ? SwitchedChip(FlashSize) : SpiChip(FlashSize)), Buffer);
        if (Operation != TOperation::Read)
            Buffer.Data = Content;
        Link.CloseProgrammer();
        if (!Link.OpenProgrammer(Library)) {
            std::printf("cannot open %s: %s\n", Library, Link.Library().LoadError().c_str());
            return false;
        }
        Window.Errors.clear();
        ch341sim_reset_stats();
        return true;
    }

    void Run(TOperation Operation) {
        switch (Operation) {
        case TOperation::Read:
            Operations.Read();
            break;
        case TOperation::Program:
            Operations.Program();
            break;
        case TOperation::Verify:
            Operations.Verify();
            break;
        case TOperation::SmartWrite:
            Operations.SmartWrite();
            break;
        }
    }

    bool Succeeded(TOperation Operation) {
        if (!Window.Errors.empty()) {
            std::printf("%s failed: %s\n", NameOf(Operation), Window.Errors.back().c_str());
            return false;
        }
        std::vector<uint8_t> flash(FlashSize);
        ch341sim_flash_read(0, FlashSize, flash.data());
        if (flash != Content || Buffer.Data != Content) {
            std::printf("%s left the chip or the buffer different from the data\n", NameOf(Operation));
            return false;
        }
        return true;
    }

    void Measure(TOperation Operation) {
        std::vector<double> totals;
        Ch341SimStats stats{};
        for (int run = 0; run < Runs; ++run) {
            if (!Prepare(Operation, CH341SIM_LIBRARY))
                return;
            const double start = CpuSeconds();
            Run(Operation);
            totals.push_back(CpuSeconds() - start);
            stats = Stats();
            if (!Succeeded(Operation))
                return;
        }

        if (!Prepare(Operation, RECORDER_LIBRARY))
            return;
        Start();
        Run(Operation);
        size_t size = 0;
        const uint8_t* recorded = Stop(&size);
        const std::vector<uint8_t> frames(recorded, recorded + size);
        if (!Succeeded(Operation))
            return;

        std::vector<double> emulator;
        Ch341SimStats replayed{};
        for (int run = 0; run < Runs; ++run) {
            if (!Prepare(Operation, CH341SIM_LIBRARY))
                return;
            const double withEmulator = Replay(frames, false);
            emulator.push_back(withEmulator - Replay(frames, true));
            replayed = Stats();
        }
        Report(Operation, Median(totals), Median(emulator), stats,
               replayed.transfers == stats.transfers && replayed.virtual_us == stats.virtual_us);
    }

private:
    // CPU time to hand the recorded frames to the emulator, or only to copy them (DryRun), which is the
    // replay's own part of the first figure.
    double Replay(const std::vector<uint8_t>& Frames, bool DryRun) {
        const TDriverApi& api = Link.DriverApi();
        std::vector<uint8_t> frame(std::max<size_t>(TransferBufferSize, DRIVER_MAX_SPI_BATCH));
        const double start = CpuSeconds();
        for (size_t at = 0; at + 8 <= Frames.size();) {
            uint32_t chipSelect = 0, length = 0;
            std::memcpy(&chipSelect, &Frames[at], 4);
            std::memcpy(&length, &Frames[at + 4], 4);
            at += 8;
            if (length > frame.size())
                return 0;
            std::memcpy(frame.data(), &Frames[at], length);
            at += length;
            const bool batch = (chipSelect & RECORDER_BATCH_FLAG) != 0;
            if (!DryRun && batch)
                Link.Library().SpiBatch()(0, chipSelect & ~RECORDER_BATCH_FLAG, length, frame.data());
            else if (!DryRun)
                api.SpiTransfer(0, chipSelect, length, frame.data());
            Sink = frame[0];
        }
        return CpuSeconds() - start;
    }

    void Report(TOperation Operation, double Total, double Emulator, const Ch341SimStats& Stats,
                bool ReplayMatches) {
        const double modelled = static_cast<double>(Stats.virtual_us) / 1e6;
        const double own = std::max(Total - Emulator, 0.0);
        const double share = modelled > 0 ? 100.0 * own / modelled : 0;
        std::printf("%-8s %d MiB: %llu transfers, %llu bytes, %llu status polls\n", NameOf(Operation),
                    FlashSize / MiB, static_cast<unsigned long long>(Stats.transfers),
                    static_cast<unsigned long long>(Stats.bytes),
                    static_cast<unsigned long long>(Stats.status_polls));
        std::printf("         host CPU %.2f ms = emulator %.2f ms + program's own %.2f ms%s\n", Total * 1e3,
                    Emulator * 1e3, own * 1e3,
                    ReplayMatches ? "" : " (the replay took a different course: split unreliable)");
        std::printf(
            "         modelled hardware time %.1f s; program's own CPU = %.4f%% of it (goal < 5%%: %s)\n",
            modelled, share, share < 5.0 ? "met" : "missed");
        if (Operation == TOperation::Program)
            ReportFloor(modelled);
        if (Operation == TOperation::Read)
            ReadSeconds = modelled;
        if (Operation == TOperation::SmartWrite) {
            const double limit = ReadSeconds + 1.0;
            std::printf("         one 4 KiB sector changed: %s; goal at most the read's %.1f s + 1 s: %s\n",
                        FormatSummary().c_str(), ReadSeconds, modelled <= limit ? "met" : "missed");
        }
        if (Operation == TOperation::Read || Operation == TOperation::Verify) {
            const double clockLimit = static_cast<double>(Stats.bytes) * 8.0 / static_cast<double>(SpiHz);
            const double real = RealSecondsPer4MiB * FlashSize / (4 << 20);
            const double off = 100.0 * (modelled - real) / real;
            std::printf(
                "         SPI clock alone %.1f s at %llu Hz; a real CH341A %.1f s; modelled is %+.1f%% "
                "(goal within 5%%: %s)\n",
                clockLimit, static_cast<unsigned long long>(SpiHz), real, off,
                off <= 5.0 && off >= -5.0 ? "met" : "missed");
        }
    }

    [[nodiscard]] std::string FormatSummary() const {
        const TSmartWriteSummary& summary = Operations.LastSmartWrite();
        return std::to_string(summary.Changed) + " of " + std::to_string(summary.Sectors) +
               " sectors changed, " + std::to_string(summary.Erased) + " erased, " +
               std::to_string(summary.Pages) + " pages programmed";
    }

    // What no programming can go below on this model: every page frame's bytes on the wire (its pin
    // segment, its data segments and the SPI clock of its bytes) and the chip's page-program time.
    void ReportFloor(double Modelled) const {
        const uint64_t pages = static_cast<uint64_t>(FlashSize) / 256;
        const uint64_t frameBytes = 256 + (FlashSize > 16 * MiB ? 5 : 4);
        const double wire = static_cast<double>(pages) *
                            (static_cast<double>((1 + (frameBytes + 30) / 31) * UsbPacketUs) / 1e6 +
                             static_cast<double>(frameBytes) * 8.0 / static_cast<double>(SpiHz));
        const double busy = static_cast<double>(pages) * PageProgramUs() / 1e6;
        const double floor = wire + busy;
        const double over = 100.0 * (Modelled - floor) / floor;
        std::printf(
            "         floor %.1f s = page frames on the wire %.1f s + page-program busy %.1f s; modelled "
            "is %+.1f%% of it (goal within 15%%: %s)\n",
            floor, wire, busy, over, over <= 15.0 ? "met" : "missed");
        if (FlashSize == 16 * MiB)
            std::printf("         goal at most %.0f s (60%% of the best peer's 390 s): %s\n", PeerGoalSeconds,
                        Modelled <= PeerGoalSeconds ? "met" : "missed");
    }

    RecorderStartFn Start;
    RecorderStopFn Stop;
    double ReadSeconds = 0;
    int32_t FlashSize;
    std::vector<uint8_t> Content;
};

// A full program of a 24C256 through the operations, against the same EEPROM written in 16-byte
// pieces, one driver call each, as the drivers wrote every 24-series part before they wrote by page; and
// a full erase, which writes the part the same way.
void MeasureEeprom() {
    constexpr int32_t size = 32768;
    constexpr uint32_t model = 8;
    OperationRig rig;
    rig.Options.IsWriteCompleteVerify = false;
    const std::vector<uint8_t> content = RandomBytes(size);
    auto prepare = [&] {
        rig.Link.CloseProgrammer();
        return ch341sim_configure("[eeprom]\nmodel = 8\n") != 0 && (ch341sim_follow_wall_time(0), true) &&
               rig.Link.OpenProgrammer(CH341SIM_LIBRARY) && (ch341sim_reset_stats(), true);
    };
    if (!prepare()) {
        std::printf("cannot open the emulated programmer for the EEPROM row\n");
        return;
    }
    rig.SelectForTest(EepromChip(size, static_cast<int32_t>(model)), rig.Buffer);
    rig.Buffer.Data = content;
    const double start = CpuSeconds();
    rig.Operations.Program();
    const double cpu = CpuSeconds() - start;
    const Ch341SimStats now = Stats();
    std::vector<uint8_t> chip(size);
    ch341sim_eeprom_read(0, size, chip.data());
    if (!rig.Window.Errors.empty() || chip != content) {
        std::printf("24C256 program failed or left the chip different from the data\n");
        return;
    }
    // Erasing writes 0xFF the same way.
    if (!prepare())
        return;
    rig.Window = {};
    rig.Operations.Erase();
    const Ch341SimStats erased = Stats();
    ch341sim_eeprom_read(0, size, chip.data());
    if (!rig.Window.Errors.empty() || chip != std::vector<uint8_t>(size, 0xFF)) {
        std::printf("24C256 erase failed or left the chip not blank\n");
        return;
    }
    if (!prepare())
        return;
    std::vector<uint8_t> piece(16);
    for (uint32_t at = 0; at < static_cast<uint32_t>(size); at += 16) {
        std::copy_n(content.begin() + at, 16, piece.begin());
        rig.Link.DriverApi().WriteEeprom(0, model, at, 16, piece.data());
    }
    const Ch341SimStats before = Stats();
    rig.Link.CloseProgrammer();
    const double modelled = static_cast<double>(now.virtual_us) / 1e6;
    const double old = static_cast<double>(before.virtual_us) / 1e6;
    const double gain = modelled > 0 ? old / modelled : 0;
    std::printf("program  24C256: %llu transfers; host CPU %.2f ms\n",
                static_cast<unsigned long long>(now.transfers), cpu * 1e3);
    std::printf(
        "         modelled hardware time %.1f s; in 16-byte pieces %.1f s: %.2fx faster (goal at least 3x: "
        "%s)\n",
        modelled, old, gain, gain >= 3.0 ? "met" : "missed");
    std::printf("erase    24C256: %llu transfers; modelled hardware time %.1f s\n",
                static_cast<unsigned long long>(erased.transfers),
                static_cast<double>(erased.virtual_us) / 1e6);
}

} // namespace

int main() {
    void* recorder = dlopen(RECORDER_LIBRARY, RTLD_NOW);
    if (recorder == nullptr) {
        std::printf("cannot load %s: %s\n", RECORDER_LIBRARY, dlerror());
        return 0;
    }
    std::printf("chipops_bench: median of %d runs; emulator share from replaying the recorded frames\n",
                Runs);
    {
        TBench bench(recorder, 16 * MiB);
        for (TOperation operation :
             {TOperation::Read, TOperation::Program, TOperation::Verify, TOperation::SmartWrite})
            bench.Measure(operation);
        bench.Link.CloseProgrammer();
    }
    {
        // Four address bytes and the EN4B/EX4B frame must not slow a large chip down.
        TBench bench(recorder, 64 * MiB);
        for (TOperation operation : {TOperation::Read, TOperation::Program})
            bench.Measure(operation);
        bench.Link.CloseProgrammer();
    }
    MeasureEeprom();
    SpiEepromRows(CH341SIM_LIBRARY);
    MicrowireRows(CH341SIM_LIBRARY);
    return 0;
}
