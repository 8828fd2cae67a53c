// The ORG choice of the chip panel: the word size a 93-series chip is wired for.
#include "ConfigKeys.h"
#include "MicrowireChip.h"
#include "TFrmMain.h"
#include "TIniFile.h"

#include <QComboBox>
#include <QLabel>

namespace {

int OrgOfIndex(int Index) {
    return Index == 0 ? 8 : 16;
}

} // namespace

void TFrmMain::UpdateOrgChoice() {
    const bool microwire = MicrowireSelected(SelectedChip);
    lbOrg->setVisible(microwire);
    cbOrg->setVisible(microwire);
    if (!microwire)
        return;
    // The remembered word size where the part has it, else the part's own.
    const int remembered = ConfigIni->ReadInteger(ConfigKeys::Config, ConfigKeys::MicrowireOrg, 16);
    if (!ChooseMicrowireOrg(SelectedChip, remembered))
        (void)ChooseMicrowireOrg(SelectedChip, 0);
    cbOrg->setCurrentIndex(SelectedChip.Microwire.Org == 8 ? 0 : 1);
}

void TFrmMain::cbOrgChange(int Index) {
    if (!ChooseMicrowireOrg(SelectedChip, OrgOfIndex(Index))) {
        // A part without an ORG pin keeps its one word size.
        cbOrg->setCurrentIndex(SelectedChip.Microwire.Org == 8 ? 0 : 1);
        return;
    }
    ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::MicrowireOrg, SelectedChip.Microwire.Org);
}
