// Every SPI flash row shipped in DataBase.Dat is found by detection when the emulated chip gives the
// answers the row's own facts say it gives.
#include "SimOperationFixture.h"
#include "TDM.h"

#include <cstdio>

namespace {

std::string Hex(std::initializer_list<unsigned> Bytes) {
    std::string text;
    for (const unsigned byte : Bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte & 0xFF);
        text += digits;
    }
    return text;
}

// The emulated chip of a row: it answers 0x9F when the row is read by 0x9F and holds a JEDEC ID, its
// pair to the row's own pair command (0x90, or 0xAB), its signature to 0xAB otherwise, and its pair to
// 0x15 when that is the row's ID command.
std::string ChipOfRow(const TChipIdRow& Row, bool WithSfdp) {
    const bool jedec = (Row.RDID & 0xFF) == 0x9F && (Row.TypeID != 0 || Row.CapacityID != 0);
    const std::string pair = Hex({Row.ManufactureID, Row.DeviceID});
    std::string ini = "[spi]\nsize = " + std::to_string(Row.Size) + "\n";
    ini += "jedec = " + (jedec ? Hex({Row.ManufactureID, Row.TypeID, Row.CapacityID}) : "silent") + "\n";
    ini += "rems = " + ((Row.RMDI & 0xFF) == 0x90 ? pair : "none") + "\n";
    ini += "res = " +
           ((Row.RMDI & 0xFF) == 0xAB ? pair
            : Row.DeviceID != 0       ? Hex({Row.DeviceID})
                                      : "none") +
           "\n";
    ini += "id15 = " + ((Row.RDID & 0xFF) == 0x15 ? pair : "none") + "\n";
    ini += std::string("sfdp = ") + (WithSfdp ? "auto" : "none") + "\n";
    return ini;
}

std::string Listed(const std::vector<std::string>& Missed) {
    std::string text = std::to_string(Missed.size()) + " rows not found:";
    for (const auto& row : Missed)
        text += "\n  " + row;
    return text;
}

class EveryRowIdentifyTest : public SimOperationFixture {
protected:
    void SetUp() override {
        TDM database(SHIPPED_DATABASE_FOLDER, "");
        Rows = database.SpiChipIdRows();
        Catalog.IdRows = Rows;
        SelectForTest(SpiChip(1 << 20), Buffer);
    }
    void TearDown() override { ch341sim_configure(nullptr); }

    // Detects the emulated chip of each row; returns the rows detection did not offer.
    std::vector<std::string> Missed(bool WithSfdp) {
        std::vector<std::string> missed;
        for (const TChipIdRow& row : Rows) {
            // The emulated flash erases 4, 32 and 64 KiB, and its table says so: a row with other
            // sectors is rightly narrowed away by such a table.
            const bool erasable =
                row.SectorSize == 4096 || row.SectorSize == 32768 || row.SectorSize == 65536;
            if (WithSfdp && !erasable)
                continue;
            Configure(ChipOfRow(row, WithSfdp));
            Catalog.Offered.clear();
            Catalog.Selected.clear();
            Operations.Detect(false);
            std::vector<std::string> offered;
            if (!Catalog.Offered.empty())
                offered = Catalog.Offered.back();
            else if (!Catalog.Selected.empty())
                offered.push_back(Catalog.Selected.back().substr(Catalog.Selected.back().rfind('/') + 1));
            if (std::find(offered.begin(), offered.end(), row.ChipName) == offered.end())
                missed.push_back(row.Manufacture + " " + row.ChipName + " (" + Catalog.Info + ")");
        }
        return missed;
    }

    std::vector<TChipIdRow> Rows;
};

TEST_F(EveryRowIdentifyTest, EveryShippedRowIsAmongTheCandidatesOfItsOwnAnswers) {
    ASSERT_GT(Rows.size(), 1000u) << "the shipped table is not the one expected";
    const std::vector<std::string> missed = Missed(false);
    EXPECT_TRUE(missed.empty()) << Listed(missed);
}

TEST_F(EveryRowIdentifyTest, AParameterTableNarrowsButNeverLosesTheRow) {
    const std::vector<std::string> missed = Missed(true);
    EXPECT_TRUE(missed.empty()) << Listed(missed);
}

} // namespace
