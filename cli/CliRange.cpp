#include "CliRange.h"

#include "CliArguments.h"
#include "EraseLayout.h"

#include <charconv>
#include <cstdio>

namespace {

std::string Hex(uint64_t Value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(Value));
    return text;
}

uint64_t RangeNumber(const std::string& Text, const std::string& Whole) {
    const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
    const char* first = Text.data() + (hex ? 2 : 0);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, Text.data() + Text.size(), value, hex ? 16 : 10);
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size())
        throw ECliUsage("--range takes START:END (hex with 0x or decimal, END exclusive), not " + Whole);
    return value;
}

} // namespace

TOperationRange ParseCliRange(const std::string& Text, uint32_t ChipSize) {
    const auto colon = Text.find(':');
    if (colon == std::string::npos)
        throw ECliUsage("--range takes START:END (hex with 0x or decimal, END exclusive), not " + Text);
    const uint64_t begin = RangeNumber(Text.substr(0, colon), Text);
    const uint64_t end = RangeNumber(Text.substr(colon + 1), Text);
    if (begin >= end)
        throw ECliUsage("--range " + Text + " is empty: START must be below END");
    if (end > ChipSize)
        throw ECliUsage("--range " + Text + " reaches past the end of the chip (" + Hex(ChipSize) +
                        " bytes)");
    return {static_cast<uint32_t>(begin), static_cast<uint32_t>(end)};
}

void CheckEraseRange(TOperationRange Range, uint32_t SectorSize, uint32_t ChipSize) {
    const TOperationRange whole = RoundOut(Range, SectorSize, ChipSize);
    if (whole == Range)
        return;
    throw ECliUsage("erase --range clears whole sectors of " + Hex(SectorSize) + " bytes; the sectors " +
                    Hex(whole.Begin) + ":" + Hex(whole.End) + " cover " + Hex(Range.Begin) + ":" +
                    Hex(Range.End) + " (give that range to erase them)");
}
