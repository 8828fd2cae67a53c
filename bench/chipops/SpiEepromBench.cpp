// A 25LC640 (8 KiB 25-series SPI EEPROM) programmed and verified on the emulated programmer through the
// operations, beside the same write and read-back frame by frame (each page's write enable, write and
// status polls a transfer of their own, as before pages went through the batch entry point), and the
// goal of under 2 s.
#include "SpiEepromBench.h"

#include "OperationHarness.h"
#include "SpiEepromAccess.h"
#include "ch341sim.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double GoalSeconds = 2.0;
constexpr int32_t Size = 8192;

double ModelledSeconds() {
    Ch341SimStats stats{};
    ch341sim_get_stats(&stats);
    return static_cast<double>(stats.virtual_us) / 1e6;
}

TChipInfo Part() {
    TChipInfo chip;
    chip.ChipName = "25LC640";
    chip.Size = Size;
    chip.SectorSize = 32;
    chip.AddressBytes = 2;
    chip.ChipType = ChipTypeCode::SpiEeprom;
    return chip;
}

} // namespace

void SpiEepromRows(const char* SimLibrary) {
    std::mt19937 random(27);
    std::vector<uint8_t> content(Size);
    for (auto& b : content)
        b = static_cast<uint8_t>(random());
    OperationRig rig;
    auto prepare = [&] {
        rig.Link.CloseProgrammer();
        if (ch341sim_configure("[spi_eeprom]\nmodel = 25LC640\n") == 0)
            return false;
        ch341sim_follow_wall_time(0);
        return rig.Link.OpenProgrammer(SimLibrary) && (ch341sim_reset_stats(), true);
    };
    if (!prepare()) {
        std::printf("25LC640: cannot open the emulated programmer: %s\n", ch341sim_last_error());
        return;
    }
    rig.SelectForTest(Part(), rig.Buffer);
    rig.Buffer.Data = content;
    rig.Options.IsWriteCompleteVerify = true;
    rig.Operations.Program();
    const double modelled = ModelledSeconds();
    const bool failed = rig.Operations.LastFailed() || !rig.Window.Errors.empty();

    if (!prepare())
        return;
    const TDriverApi& api = rig.Link.DriverApi();
    std::vector<uint8_t> back(Size);
    const bool oldOk =
        SpiEeprom::WriteData(api, 0, Part(), 0, content) == SpiEeprom::TWriteOutcome::Written &&
        SpiEeprom::ReadData(api, 0, Part(), 0, back) && back == content;
    const double old = ModelledSeconds();
    rig.Link.CloseProgrammer();
    std::printf("25LC640  program+verify modelled %.3f s%s; frame by frame %.3f s%s (goal < %.0f s: %s)\n",
                modelled, failed ? " (FAILED)" : "", old, oldOk ? "" : " (FAILED)", GoalSeconds,
                modelled < GoalSeconds && !failed ? "met" : "missed");
}
