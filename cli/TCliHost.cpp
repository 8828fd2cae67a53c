#include "TCliHost.h"

#include "TDM.h"

#include <unistd.h>

TCliHost::TCliHost(TDM* Database) : Database(Database) {}

uint32_t TCliHost::TickCount() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start)
            .count());
}

void TCliHost::SetProgress(int Percent) {
    // A progress line only makes sense on a terminal; a log gets the status lines alone.
    if (Percent == LastPercent || Quiet || !isatty(fileno(stderr)))
        return;
    LastPercent = Percent;
    // Padded so a shorter line covers the end of a longer one before it.
    std::fprintf(stderr, "\r%-24s %3d%% %-28s", Status.c_str(), Percent, LiveText.c_str());
    std::fflush(stderr);
    ProgressShown = true;
}

void TCliHost::ShowOperationStatus(const std::string& Text) {
    Status = Text;
    LastPercent = -1;
    LiveText.clear();
    if (Text.empty() || Quiet)
        return;
    EndProgressLine();
    std::fprintf(stderr, "%s\n", Text.c_str());
}

void TCliHost::EndProgressLine() {
    if (ProgressShown)
        std::fputc('\n', stderr);
    ProgressShown = false;
}

void TCliHost::ShowError(const std::string& Text) {
    EndProgressLine();
    Errors.push_back(Text);
    if (HoldErrors || !PrintOutcome)
        return;
    std::printf("%s\n", Text.c_str());
    std::fflush(stdout);
}

void TCliHost::ShowInfo(const std::string& Text) {
    EndProgressLine();
    Infos.push_back(Text);
    if (PrintOutcome) {
        std::printf("%s\n", Text.c_str());
        std::fflush(stdout);
    }
}

void TCliHost::ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) {
    Buffer.ReadRange(Destination, Position, Count);
}

void TCliHost::WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) {
    Buffer.WriteRange(Source, Position, Count);
}

std::vector<TDetectCandidate> TCliHost::FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) {
    if (Database == nullptr)
        return {};
    return Database->FindChipsByIds(ManufactureID, DeviceID);
}

std::vector<TChipIdRow> TCliHost::SpiChipIdRows() {
    if (Database == nullptr)
        return {};
    return Database->SpiChipIdRows();
}

int TCliHost::ChooseChip(const std::vector<TChipIdRow>& Candidates) {
    for (size_t i = 0; i < Candidates.size(); ++i)
        if (!PreferredChip.empty() && Candidates[i].ChipName == PreferredChip)
            return static_cast<int>(i);
    return -1;
}

void TCliHost::SelectChip(int32_t, const std::string& Manufacturer, const std::string& Name) {
    DetectedChip = Manufacturer + "\t" + Name;
}
