#include "ChipIdentification.h"
#include "ChipMatching.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A chip on the bus that answers each command with fixed bytes after the command's header; a command
// it does not know floats high. Sfdp is its parameter space, read with 0x5A.
struct FakeIdChip {
    std::vector<uint8_t> Jedec;       // answer to 0x9F (continuation bytes included)
    std::vector<uint8_t> JedecSecond; // a different second answer: a loose contact
    std::array<int, 2> Rems{-1, -1};  // -1: floats high
    std::array<int, 2> Res{-1, -1};
    std::array<int, 2> OldId{-1, -1};
    std::vector<uint8_t> Sfdp;
    bool Floating0 = false; // every answer reads 0x00 (a missing pull-up)
    int JedecReads = 0;
    int Frames = 0;
    size_t LongestFrame = 0;

    bool Exchange(std::span<uint8_t> Frame) {
        ++Frames;
        LongestFrame = std::max(LongestFrame, Frame.size());
        const uint8_t opcode = Frame[0];
        const size_t address =
            Frame.size() > 3 ? static_cast<size_t>(Frame[1]) << 16 | Frame[2] << 8 | Frame[3] : 0;
        std::fill(Frame.begin(), Frame.end(), Floating0 ? 0x00 : 0xFF);
        if (Floating0)
            return true;
        auto put = [&](size_t Header, std::span<const int> Bytes) {
            for (size_t i = 0; Header + i < Frame.size(); ++i)
                if (Bytes[i % Bytes.size()] >= 0)
                    Frame[Header + i] = static_cast<uint8_t>(Bytes[i % Bytes.size()]);
        };
        if (opcode == 0x9F) {
            const auto& answer = (JedecReads++ > 0 && !JedecSecond.empty()) ? JedecSecond : Jedec;
            for (size_t i = 0; i < answer.size() && 1 + i < Frame.size(); ++i)
                Frame[1 + i] = answer[i];
        } else if (opcode == 0x90) {
            put(4, Rems);
        } else if (opcode == 0xAB) {
            put(4, Res);
        } else if (opcode == 0x15) {
            put(1, OldId);
        } else if (opcode == 0x5A && Frame.size() > 5) {
            for (size_t i = 5; i < Frame.size(); ++i)
                if (address + i - 5 < Sfdp.size())
                    Frame[i] = Sfdp[address + i - 5];
        }
        return true;
    }
    TSpiExchange Bus() {
        return [this](std::span<uint8_t> Frame) { return Exchange(Frame); };
    }
};

TChipIdRow JedecRow(std::string Maker, std::string Name, int64_t Size, uint8_t M, uint8_t T, uint8_t C,
                    uint8_t Device, int32_t Sector = 4096) {
    TChipIdRow row;
    row.Manufacture = std::move(Maker);
    row.ChipName = std::move(Name);
    row.Size = Size;
    row.SectorSize = Sector;
    row.ManufactureID = M;
    row.TypeID = T;
    row.CapacityID = C;
    row.DeviceID = Device;
    row.RDID = 0x9F;
    row.RMDI = 0x90;
    return row;
}

TChipIdRow LegacyRow(std::string Maker, std::string Name, int64_t Size, uint8_t M, uint8_t Device,
                     uint8_t Rdid, uint8_t Rmdi) {
    TChipIdRow row = JedecRow(std::move(Maker), std::move(Name), Size, M, 0, 0, Device);
    row.RDID = Rdid;
    row.RMDI = Rmdi;
    return row;
}

const std::vector<TChipIdRow>& Database() {
    static const std::vector<TChipIdRow> rows = {
        JedecRow("Winbond", "W25Q64", 8388608, 0xEF, 0x40, 0x17, 0x16),
        JedecRow("Macronix", "MX25L6405", 8388608, 0xC2, 0x20, 0x17, 0x16, 65536),
        JedecRow("Macronix", "MX25L6406E", 8388608, 0xC2, 0x20, 0x17, 0x16),
        JedecRow("Macronix", "MX25L6473E", 8388608, 0xC2, 0x20, 0x17, 0x16),
        JedecRow("GigaDevice", "GD25Q16", 2097152, 0xC8, 0x40, 0x15, 0x14),
        JedecRow("Eon", "EN25F40", 524288, 0x1C, 0x31, 0x13, 0x12),
        JedecRow("Eon", "EN25F40-alt", 524288, 0x1C, 0x31, 0x13, 0x99),
        LegacyRow("SST", "SST25VF040", 524288, 0xBF, 0x44, 0x9F, 0x90),
        LegacyRow("PMC", "Pm25LV010", 131072, 0x9D, 0x7C, 0x9F, 0xAB),
        LegacyRow("Deutron", "AC25LV010", 131072, 0x9D, 0x7C, 0x9F, 0x90),
        LegacyRow("Atmel", "AT25F1024", 131072, 0x1F, 0x60, 0x15, 0x90),
        // Recorded as the chip sends it, continuation code first.
        JedecRow("PMC", "Pm25LD512", 65536, 0x7F, 0x9D, 0x20, 0x00),
    };
    return rows;
}

std::vector<uint8_t> StandardSfdp(uint64_t Size,
                                  std::vector<TSfdpEraseType> Erase = {{4096, 0x20}, {65536, 0xD8}},
                                  TSfdpAddressMode Mode = TSfdpAddressMode::ThreeByte) {
    return BuildSfdpTable(Size, 256, Erase, Mode);
}

std::vector<std::string> Names(const TIdentifyResult& Result) {
    std::vector<std::string> names;
    for (const auto& row : Result.Candidates)
        names.push_back(row.ChipName);
    return names;
}

TIdentifyResult Identify(FakeIdChip& Chip, TChipIdAnswers* Kept = nullptr) {
    TChipIdAnswers answers;
    EXPECT_TRUE(ProbeChipIds(Chip.Bus(), answers));
    if (Kept)
        *Kept = answers;
    return MatchChipIds(answers, Database());
}

TEST(ChipIdentification, MatchingTable) {
    struct Case {
        const char* What;
        FakeIdChip Chip;
        TIdentifyOutcome Outcome;
        std::vector<std::string> Candidates;
    };
    auto chip = [](std::vector<uint8_t> Jedec, std::array<int, 2> Rems, std::array<int, 2> Res = {-1, -1},
                   std::vector<uint8_t> Sfdp = {}) {
        FakeIdChip c;
        c.Jedec = std::move(Jedec);
        c.Rems = Rems;
        c.Res = Res;
        c.Sfdp = std::move(Sfdp);
        return c;
    };
    FakeIdChip oldAtmel;
    oldAtmel.OldId = {0x1F, 0x60};
    FakeIdChip floating0;
    floating0.Floating0 = true;
    const Case cases[] = {
        {"unique JEDEC ID", chip({0xEF, 0x40, 0x17}, {0xEF, 0x16}), TIdentifyOutcome::Found, {"W25Q64"}},
        {"shared JEDEC ID: all generations offered",
         chip({0xC2, 0x20, 0x17}, {0xC2, 0x16}),
         TIdentifyOutcome::Found,
         {"MX25L6405", "MX25L6406E", "MX25L6473E"}},
        {"shared JEDEC ID narrowed by the table's erase sizes",
         chip({0xC2, 0x20, 0x17}, {0xC2, 0x16}, {-1, -1}, StandardSfdp(8388608, {{65536, 0xD8}})),
         TIdentifyOutcome::Found,
         {"MX25L6405"}},
        {"shared JEDEC ID narrowed by the 0x90 device byte",
         chip({0x1C, 0x31, 0x13}, {0x1C, 0x12}),
         TIdentifyOutcome::Found,
         {"EN25F40"}},
        {"a device byte fitting no row does not lose the JEDEC rows",
         chip({0x1C, 0x31, 0x13}, {0x1C, 0x55}),
         TIdentifyOutcome::Found,
         {"EN25F40", "EN25F40-alt"}},
        {"JEDEC behind a continuation byte",
         chip({0x7F, 0xEF, 0x40, 0x17}, {-1, -1}),
         TIdentifyOutcome::Found,
         {"W25Q64"}},
        {"a row recording its continuation code: found behind it",
         chip({0x7F, 0x9D, 0x20, 0x05}, {-1, -1}),
         TIdentifyOutcome::Found,
         {"Pm25LD512"}},
        {"a row recording its continuation code is no match without it",
         chip({0x9D, 0x20, 0x05}, {-1, -1}),
         TIdentifyOutcome::Unknown,
         {}},
        {"legacy part found by 0x90", chip({}, {0xBF, 0x44}), TIdentifyOutcome::Found, {"SST25VF040"}},
        {"legacy part whose pair comes from 0xAB",
         chip({}, {-1, -1}, {0x9D, 0x7C}),
         TIdentifyOutcome::Found,
         {"Pm25LV010"}},
        {"legacy part whose pair comes from 0x90",
         chip({}, {0x9D, 0x7C}, {0x7C, 0x7C}),
         TIdentifyOutcome::Found,
         {"AC25LV010"}},
        {"legacy part answering only 0x15", oldAtmel, TIdentifyOutcome::Found, {"AT25F1024"}},
        {"SFDP-only chip",
         chip({0x85, 0x60, 0x16}, {-1, -1}, {-1, -1}, StandardSfdp(4194304)),
         TIdentifyOutcome::SfdpOnly,
         {}},
        {"unknown chip without a table",
         chip({0x85, 0x60, 0x16}, {0x85, 0x15}),
         TIdentifyOutcome::Unknown,
         {}},
        {"empty socket (all ones)", chip({}, {-1, -1}), TIdentifyOutcome::NoChip, {}},
        {"empty socket (all zeros)", floating0, TIdentifyOutcome::NoChip, {}},
        {"only continuation bytes",
         chip(std::vector<uint8_t>(11, 0x7F), {-1, -1}),
         TIdentifyOutcome::NoChip,
         {}},
    };
    for (const auto& c : cases) {
        FakeIdChip chipCopy = c.Chip;
        const auto result = Identify(chipCopy);
        EXPECT_EQ(result.Outcome, c.Outcome) << c.What;
        EXPECT_EQ(Names(result), c.Candidates) << c.What;
    }
}

TEST(ChipIdentification, NoisyContactIsReportedNotMatched) {
    FakeIdChip chip;
    chip.Jedec = {0xEF, 0x40, 0x17};
    chip.JedecSecond = {0xEF, 0x40, 0x13};
    TChipIdAnswers answers;
    const auto result = Identify(chip, &answers);
    EXPECT_EQ(result.Outcome, TIdentifyOutcome::Unstable);
    EXPECT_TRUE(result.Candidates.empty());
    ASSERT_EQ(answers.Lines().size(), 1u);
    EXPECT_NE(answers.Lines()[0].find("changing"), std::string::npos);
}

TEST(ChipIdentification, EveryAnswerIsKeptAndShown) {
    FakeIdChip chip;
    chip.Jedec = {0x7F, 0x7F, 0x9D, 0x60, 0x16};
    chip.Rems = {0x9D, 0x15};
    chip.Res = {0x15, 0x15};
    chip.Sfdp = StandardSfdp(4194304);
    TChipIdAnswers answers;
    (void)Identify(chip, &answers);
    EXPECT_EQ(answers.Bank, 2);
    const std::vector<std::string> lines = {"JEDEC: 9D 60 16 (bank 3)", "REMS: 9D 15", "RES: 15 15",
                                            "SFDP: yes"};
    EXPECT_EQ(answers.Lines(), lines);
    // Every frame stays short whatever the chip says.
    EXPECT_LE(chip.LongestFrame, 64u);
}

TEST(ChipIdentification, AFailedTransferEndsProbing) {
    int frames = 0;
    TChipIdAnswers answers;
    EXPECT_FALSE(ProbeChipIds(
        [&](std::span<uint8_t>) {
            ++frames;
            return false;
        },
        answers));
    EXPECT_EQ(frames, 1);
}

} // namespace
