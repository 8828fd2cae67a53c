#include "ChipInSocket.h"

#include "ChipMatching.h"

#include <cstdio>

namespace {

std::string Hex(std::initializer_list<unsigned> Bytes) {
    std::string text;
    for (const unsigned b : Bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", b & 0xFF);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

std::string Join(const std::string& A, const std::string& B) {
    return A.empty() ? B : B.empty() ? A : A + ", " + B;
}

std::string ReadText(const TChipIdAnswers& Answers) {
    std::string text;
    if (Answers.JedecAnswered)
        text = "JEDEC " + Hex({Answers.Jedec[0], Answers.Jedec[1], Answers.Jedec[2]});
    if (Answers.RemsAnswered)
        text = Join(text, "REMS " + Hex({Answers.Rems[0], Answers.Rems[1]}));
    if (Answers.ResAnswered)
        text = Join(text, "RES " + Hex({Answers.Res[0], Answers.Res[1]}));
    if (Answers.OldIdAnswered)
        text = Join(text, "ID 15h " + Hex({Answers.OldId[0], Answers.OldId[1]}));
    if (Answers.Sfdp.Present)
        text = Join(text, "SFDP " + std::to_string(Answers.Sfdp.DensityBytes));
    return text.empty() ? "-" : text;
}

TChipIdRow RowOf(const TChipInfo& Chip) {
    TChipIdRow row;
    row.Manufacture = Chip.Manufacture;
    row.ChipName = Chip.ChipName;
    row.Size = Chip.Size;
    row.SectorSize = Chip.SectorSize;
    row.ManufactureID = Chip.ManufactureID;
    row.TypeID = Chip.TypeID;
    row.CapacityID = Chip.CapacityID;
    row.DeviceID = Chip.DeviceID;
    row.RDID = Chip.RDID;
    row.RMDI = Chip.RMDI;
    return row;
}

std::string ExpectedText(const TChipIdRow& Row) {
    const unsigned m = Row.ManufactureID, d = Row.DeviceID;
    if ((Row.RDID & 0xFF) == 0x9F && (Row.TypeID != 0 || Row.CapacityID != 0))
        return "JEDEC " + Hex({m, Row.TypeID, Row.CapacityID});
    if ((Row.RDID & 0xFF) == 0x15)
        return "ID 15h " + Hex({m, d});
    return ((Row.RMDI & 0xFF) == 0xAB ? "RES " : "REMS ") + Hex({m, d});
}

} // namespace

TChipInSocket CompareChipInSocket(const TChipIdAnswers& Answers, const TChipInfo& Selected) {
    TChipInSocket result;
    const TChipIdRow row = RowOf(Selected);
    result.Read = Answers.Unstable ? Answers.Lines().front() : ReadText(Answers);
    result.Expected = ExpectedText(row);
    result.Empty = !Answers.Unstable && Answers.NothingAnswered();
    if (result.Empty || Answers.Unstable)
        return result;
    const bool knowsItsId =
        row.ManufactureID != 0 || row.TypeID != 0 || row.CapacityID != 0 || row.DeviceID != 0;
    result.Fits = !knowsItsId || MatchChipIds(Answers, {row}).Outcome == TIdentifyOutcome::Found;
    return result;
}
