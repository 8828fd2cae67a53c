#include "CliMicrowire.h"

#include "MicrowireChip.h"

void SelectMicrowireOrganisation(const TCliArguments& Arguments, TSelectedChip& Chip) {
    const bool given = Arguments.Has("--org");
    if (!MicrowireSelected(Chip)) {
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
    if (!ChooseMicrowireOrg(Chip, requested))
        throw ECliUsage("this chip has no " + Arguments.Value("--org") + "-bit organisation");
}
