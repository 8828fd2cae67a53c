// The chip database's work behind the main window's chip lists and the chip search, on the shipped
// DataBase.Dat: the queries of the chip selection cascade in the order the window makes them (a family
// lists its manufacturers, a manufacturer its chips, a chip loads its row; choosing a family runs all
// three for its first manufacturer and chip), and one keystroke in the chip search (filter, open, read every
// row). Prints the median and the longest time of each against the goals: a chip selection under 10 ms, a
// keystroke under 20 ms.
#include "TChipInfo.h"
#include "TDM.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Repeats = 30;

class TTimings {
public:
    void Time(const std::function<void()>& Work) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        Samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    void Print(const char* What, double GoalMs) {
        if (Samples.empty()) {
            std::printf("%-44s no samples\n", What);
            return;
        }
        std::sort(Samples.begin(), Samples.end());
        const double median = Samples[Samples.size() / 2];
        const double longest = Samples.back();
        std::printf("%-44s median %7.3f ms  max %7.3f ms  (%zu runs; goal < %.0f ms: %s)\n", What, median,
                    longest, Samples.size(), GoalMs,
                    longest < GoalMs ? "met" : (median < GoalMs ? "met by the median" : "missed"));
    }

private:
    std::vector<double> Samples;
};

} // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : SHIPPED_DATABASE;
    try {
        TDM database("", "", file);
        std::vector<std::string> manufacturers, chips, ids;
        TChipInfo info;
        // Loads a chip's row as the window does: every field for SPI flash, the common ones for EEPROMs.
        const auto loadChip = [&](Family Family, size_t Position) {
            if (Position < ids.size())
                database.GetChipInfoList(std::stoi(ids[Position]), Family, info);
        };
        const auto listChips = [&](Family Family, size_t Manufacturer) {
            if (Manufacturer < manufacturers.size())
                database.GetChipNameList(chips, ids, Family, manufacturers[Manufacturer]);
        };

        TTimings familyTimes, manufacturerTimes, chipTimes;
        size_t manufacturerCount = 0, chipCount = 0;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            for (Family family : {fmEeprom24, fmSpiFlash25, fmSpiEeprom25, fmMicrowire93}) {
                familyTimes.Time([&] {
                    database.GetManuNameList(manufacturers, family);
                    listChips(family, 0);
                    loadChip(family, 0);
                });
                manufacturerCount = std::max(manufacturerCount, manufacturers.size());
                for (size_t m = 0; m < manufacturers.size(); ++m) {
                    manufacturerTimes.Time([&] {
                        listChips(family, m);
                        loadChip(family, 0);
                    });
                    chipCount = std::max(chipCount, chips.size());
                    if (repeat == 0)
                        for (size_t c = 0; c < chips.size(); ++c)
                            chipTimes.Time([&] { loadChip(family, c); });
                }
            }
        }

        // What a user types into the chip search, one keystroke at a time, and a few patterns.
        const char* const typed[] = {"",      "W",   "W2",   "W25",  "W25Q",    "W25Q6", "W25Q64", "*",
                                     "MX25*", "24C", "24C0", "AT24", "en25*80", "*Q32",  "ZZZZ"};
        TTimings search;
        size_t allRows = 0;
        for (int repeat = 0; repeat < Repeats; ++repeat)
            for (const char* text : typed)
                search.Time([&] {
                    database.OpenChipSearch(TDM::ChipSearchFilter(text));
                    const auto rows = database.ReadChipRows();
                    allRows = std::max(allRows, rows.size());
                });

        std::printf("chipdb_bench on %s: %zu chips, up to %zu manufacturers per family, up to %zu chips "
                    "per manufacturer\n",
                    file.c_str(), allRows, manufacturerCount, chipCount);
        familyTimes.Print("chip selection: family (3 queries)", 10);
        manufacturerTimes.Print("chip selection: manufacturer (2 queries)", 10);
        chipTimes.Print("chip selection: chip (1 query)", 10);
        search.Print("chip search keystroke (filter + all rows)", 20);
    } catch (const std::exception& error) {
        std::printf("chipdb_bench: %s\n", error.what());
    }
    return 0;
}
