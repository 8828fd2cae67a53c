#include "CliMicrowire.h"

#include "ChipState.h"
#include "MicrowireChip.h"

void SelectMicrowireOrganisation(const TCliArguments& Arguments) {
    const bool given = Arguments.Has("--org");
    if (!MicrowireSelected(SelectedChip)) {
        if (given)
            throw ECliUsage("--org is for 93-series (93 EEPROM) chips only");
        return;
    }
    int requested = 0;
    if (given) {
        const std::string org = Arguments.Value("--org");
        if (org != "8" && org != "16")
            throw ECliUsage("--org takes 8 or 16");
        requested = std::stoi(org);
    }
    if (!ChooseMicrowireOrg(SelectedChip, requested))
        throw ECliUsage("this chip has no " + Arguments.Value("--org") + "-bit organisation");
}
