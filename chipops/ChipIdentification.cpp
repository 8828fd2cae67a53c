#include "ChipIdentification.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint8_t ReadJedecId = 0x9F;
constexpr uint8_t ReadManufacturerDevice = 0x90;
constexpr uint8_t ReleasePowerDown = 0xAB;
constexpr uint8_t ReadOldId = 0x15;
constexpr uint8_t ReadSfdp = 0x5A;
constexpr uint8_t Continuation = 0x7F;
// One SFDP frame carries at most this many table bytes; longer reads go in several frames.
constexpr uint32_t SfdpChunk = 32;

bool Meaningless(std::span<const uint8_t> Bytes) {
    return std::all_of(Bytes.begin(), Bytes.end(), [](uint8_t b) { return b == 0xFF; }) ||
           std::all_of(Bytes.begin(), Bytes.end(), [](uint8_t b) { return b == 0x00; });
}

// Sends Header then Length fill bytes; the answer to the fill bytes goes to Answer.
bool Ask(const TSpiExchange& Exchange, std::span<const uint8_t> Header, std::span<uint8_t> Answer) {
    std::vector<uint8_t> frame(Header.size() + Answer.size(), 0xFF);
    std::copy(Header.begin(), Header.end(), frame.begin());
    if (!Exchange(frame))
        return false;
    std::copy(frame.begin() + static_cast<std::ptrdiff_t>(Header.size()), frame.end(), Answer.begin());
    return true;
}

bool AskJedec(const TSpiExchange& Exchange, std::vector<uint8_t>& Raw) {
    Raw.assign(JedecContinuationLimit + 3, 0);
    const uint8_t opcode = ReadJedecId;
    return Ask(Exchange, {&opcode, 1}, Raw);
}

void DecodeJedec(TChipIdAnswers& Answers) {
    const auto& raw = Answers.JedecRaw;
    size_t bank = 0;
    while (bank < JedecContinuationLimit && raw[bank] == Continuation)
        ++bank;
    const std::span<const uint8_t> id(raw.data() + bank, 3);
    if (Meaningless(id) || bank == JedecContinuationLimit)
        return;
    Answers.JedecAnswered = true;
    Answers.Bank = static_cast<uint8_t>(bank);
    std::copy(id.begin(), id.end(), Answers.Jedec.begin());
}

std::string HexBytes(std::span<const uint8_t> Bytes) {
    std::string text;
    for (const uint8_t b : Bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

} // namespace

bool ProbeChipIds(const TSpiExchange& Exchange, TChipIdAnswers& Answers) {
    Answers = {};
    std::vector<uint8_t> again;
    if (!AskJedec(Exchange, Answers.JedecRaw) || !AskJedec(Exchange, again))
        return false;
    if (again != Answers.JedecRaw) {
        Answers.Unstable = true;
        return true;
    }
    DecodeJedec(Answers);

    const std::array<uint8_t, 4> rems{ReadManufacturerDevice, 0, 0, 0};
    if (!Ask(Exchange, rems, Answers.Rems))
        return false;
    Answers.RemsAnswered = !Meaningless(Answers.Rems);
    const std::array<uint8_t, 4> res{ReleasePowerDown, 0, 0, 0};
    if (!Ask(Exchange, res, Answers.Res))
        return false;
    Answers.ResAnswered = !Meaningless(Answers.Res);
    const uint8_t oldId = ReadOldId;
    if (!Ask(Exchange, {&oldId, 1}, Answers.OldId))
        return false;
    Answers.OldIdAnswered = !Meaningless(Answers.OldId);

    bool transferred = true;
    Answers.Sfdp = ReadSfdpTable([&](uint32_t Address, std::span<uint8_t> Into) {
        for (uint32_t done = 0; done < Into.size(); done += SfdpChunk) {
            const uint32_t at = Address + done;
            const std::array<uint8_t, 5> header{ReadSfdp, static_cast<uint8_t>(at >> 16),
                                                static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), 0};
            const size_t length = std::min<size_t>(SfdpChunk, Into.size() - done);
            if (!Ask(Exchange, header, Into.subspan(done, length)))
                return transferred = false;
        }
        return true;
    });
    return transferred;
}

std::vector<std::string> TChipIdAnswers::Lines() const {
    std::vector<std::string> lines;
    if (Unstable) {
        lines.push_back("JEDEC: " + HexBytes(JedecRaw) + " (changing)");
        return lines;
    }
    std::string jedec = JedecAnswered ? HexBytes(Jedec) : "-";
    if (JedecAnswered && Bank > 0)
        jedec += " (bank " + std::to_string(Bank + 1) + ")";
    lines.push_back("JEDEC: " + jedec);
    lines.push_back("REMS: " + (RemsAnswered ? HexBytes(Rems) : std::string("-")));
    lines.push_back("RES: " + (ResAnswered ? HexBytes(Res) : std::string("-")));
    if (OldIdAnswered)
        lines.push_back("ID 15h: " + HexBytes(OldId));
    std::string sfdp = Sfdp.Present ? "yes" : "no";
    if (!Sfdp.Note.empty())
        sfdp += " (" + Sfdp.Note + ")";
    lines.push_back("SFDP: " + sfdp);
    return lines;
}
