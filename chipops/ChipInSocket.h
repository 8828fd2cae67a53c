#pragma once

#include "ChipIdentification.h"
#include "TChipInfo.h"

#include <string>

// How the chip in the socket compares with the selected chip, from what it answered to the
// identification commands.
struct TChipInSocket {
    bool Fits = false;
    bool Empty = false;   // nothing answered: an empty socket, or a chip not answering
    std::string Read;     // what it answered: "JEDEC EF 40 17", "REMS 1F 60", "-"
    std::string Expected; // what the selected chip answers, in the same form
};

// The selected chip fits when its own ID (the JEDEC ID, or the pair its own command reads) is among the
// answers. A row that records no ID at all cannot be checked and fits whatever answers, unless nothing
// answered.
[[nodiscard]] TChipInSocket CompareChipInSocket(const TChipIdAnswers& Answers, const TChipInfo& Selected);
