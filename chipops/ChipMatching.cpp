#include "ChipMatching.h"

#include <algorithm>

namespace {

constexpr uint16_t ReadJedecId = 0x9F;
constexpr uint16_t ReadOldId = 0x15;
constexpr uint16_t ReadManufacturerDevice = 0x90;
constexpr uint16_t ReleasePowerDown = 0xAB;

bool HasJedecId(const TChipIdRow& Row) {
    return (Row.RDID & 0xFF) == ReadJedecId && (Row.TypeID != 0 || Row.CapacityID != 0);
}

constexpr uint16_t Continuation = 0x7F;

// Rows of parts from a later bank may record their ID as the chip sends it, continuation code first
// ("7F 9D 20"): they are compared with the answer from its last continuation byte on.
bool JedecFits(const TChipIdAnswers& Answers, const TChipIdRow& Row) {
    if (!Answers.JedecAnswered || !HasJedecId(Row))
        return false;
    if (Row.ManufactureID == Continuation)
        return Answers.Bank > 0 && Row.TypeID == Answers.Jedec[0] && Row.CapacityID == Answers.Jedec[1];
    return Row.ManufactureID == Answers.Jedec[0] && Row.TypeID == Answers.Jedec[1] &&
           Row.CapacityID == Answers.Jedec[2];
}

bool PairIs(bool Answered, const std::array<uint8_t, 2>& Pair, const TChipIdRow& Row) {
    return Answered && Row.ManufactureID == Pair[0] && Row.DeviceID == Pair[1];
}

// The pair the row's own commands read, compared with what the chip answered to them. A chip that gave
// a JEDEC ID is not taken for a row with another JEDEC ID because their pairs agree.
bool PairFits(const TChipIdAnswers& Answers, const TChipIdRow& Row) {
    if (Answers.JedecAnswered && HasJedecId(Row))
        return false;
    if ((Row.RDID & 0xFF) == ReadOldId && PairIs(Answers.OldIdAnswered, Answers.OldId, Row))
        return true;
    switch (Row.RMDI & 0xFF) {
    case ReadManufacturerDevice:
        return PairIs(Answers.RemsAnswered, Answers.Rems, Row);
    case ReleasePowerDown:
        return PairIs(Answers.ResAnswered, Answers.Res, Row);
    default:
        return false;
    }
}

bool DeviceFits(const TChipIdAnswers& Answers, const TChipIdRow& Row) {
    return (Answers.RemsAnswered && Row.DeviceID == Answers.Rems[1]) ||
           (Answers.ResAnswered && Row.DeviceID == Answers.Res[0]);
}

bool SizeFits(const TSfdpFacts& Sfdp, const TChipIdRow& Row) {
    return Row.Size > 0 && static_cast<uint64_t>(Row.Size) == Sfdp.DensityBytes;
}

bool EraseFits(const TSfdpFacts& Sfdp, const TChipIdRow& Row) {
    return std::any_of(Sfdp.EraseTypes.begin(), Sfdp.EraseTypes.end(), [&](const TSfdpEraseType& Type) {
        return Type.Size == static_cast<uint32_t>(Row.SectorSize);
    });
}

template <typename Test>
void Narrow(std::vector<TChipIdRow>& Rows, Test Fits) {
    std::vector<TChipIdRow> kept;
    std::copy_if(Rows.begin(), Rows.end(), std::back_inserter(kept), Fits);
    if (!kept.empty())
        Rows = std::move(kept);
}

} // namespace

TIdentifyResult MatchChipIds(const TChipIdAnswers& Answers, const std::vector<TChipIdRow>& Rows) {
    TIdentifyResult result;
    if (Answers.Unstable) {
        result.Outcome = TIdentifyOutcome::Unstable;
        return result;
    }
    if (Answers.NothingAnswered())
        return result;
    auto& found = result.Candidates;
    std::copy_if(Rows.begin(), Rows.end(), std::back_inserter(found),
                 [&](const TChipIdRow& Row) { return JedecFits(Answers, Row); });
    if (found.empty())
        std::copy_if(Rows.begin(), Rows.end(), std::back_inserter(found),
                     [&](const TChipIdRow& Row) { return PairFits(Answers, Row); });
    if (found.size() > 1)
        Narrow(found, [&](const TChipIdRow& Row) { return DeviceFits(Answers, Row); });
    if (Answers.Sfdp.Present) {
        Narrow(found, [&](const TChipIdRow& Row) { return SizeFits(Answers.Sfdp, Row); });
        Narrow(found, [&](const TChipIdRow& Row) { return EraseFits(Answers.Sfdp, Row); });
    }
    if (!found.empty())
        result.Outcome = TIdentifyOutcome::Found;
    else
        result.Outcome = Answers.Sfdp.Present ? TIdentifyOutcome::SfdpOnly : TIdentifyOutcome::Unknown;
    return result;
}
