// A 93C66 (512 bytes) read, programmed and verified on the emulated programmer in both organisations:
// the time each takes on the programmer's clock, beside the goal of a read under 0.5 s.
#include "MicrowireBench.h"

#include "MicrowireChip.h"
#include "OperationHarness.h"
#include "ch341sim.h"

#include <cstdio>
#include <string>

namespace {

constexpr double ReadGoalSeconds = 0.5;

double ModelledSeconds() {
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    return static_cast<double>(stats.virtual_us) / 1e6;
}

} // namespace

void MicrowireRows(const char* SimLibrary) {
    for (const int org : {8, 16}) {
        const std::string ini = "[microwire]\nmodel = 93C66\norg = " + std::to_string(org) + "\n";
        if (ch341sim_configure(ini.c_str()) == 0) {
            std::printf("93C66 x%d: cannot configure the emulator: %s\n", org, ch341sim_last_error());
            continue;
        }
        ch341sim_follow_wall_time(0);
        OperationRig rig;
        rig.Window.OnProcessMessages = [&rig] { rig.Link.DeliverPendingNotifications(); };
        rig.Link.OpenProgrammer(SimLibrary);
        TChipInfo chip;
        chip.ChipName = "93C66";
        chip.Size = 512;
        rig.SelectForTest(chip, rig.Buffer);
        rig.Chip.Family = fmMicrowire93;
        rig.Chip.Microwire = {org, true};
        rig.Options.IsWriteCompleteVerify = false;

        const std::pair<const char*, void (TChipOperations::*)()> steps[] = {
            {"read", &TChipOperations::Read},
            {"program", &TChipOperations::Program},
            {"verify", &TChipOperations::Verify}};
        for (const auto& [name, step] : steps) {
            ch341sim_reset_stats();
            (rig.Operations.*step)();
            const double modelled = ModelledSeconds();
            std::printf("93C66 x%-2d %-8s modelled %.3f s%s%s\n", org, name, modelled,
                        rig.Operations.LastFailed() ? " (FAILED)" : "",
                        std::string(name) == "read" ? (modelled < ReadGoalSeconds ? " (goal < 0.5 s: met)"
                                                                                  : " (goal < 0.5 s: missed)")
                                                    : "");
        }
        rig.Link.CloseProgrammer();
    }
}
