#include "SimSpiEepromModels.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

constexpr TSpiEepromModel Models[] = {
#include "SimSpiEepromModels.inc"
};

bool SameName(const std::string& a, const char* b) {
    const std::string other(b);
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(),
                      [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

} // namespace

std::optional<TSpiEepromModel> SpiEepromModelNamed(const std::string& name) {
    const auto it = std::find_if(std::begin(Models), std::end(Models),
                                 [&](const TSpiEepromModel& model) { return SameName(name, model.name); });
    if (it == std::end(Models))
        return std::nullopt;
    return *it;
}
