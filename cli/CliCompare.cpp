#include "CliCompare.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::string Format(const char* Pattern, auto... Values) {
    char text[160];
    std::snprintf(text, sizeof text, Pattern, Values...);
    return text;
}

} // namespace

std::string ComparisonLines(const TBufferComparison& Result, const std::string& NameA,
                            const std::string& NameB) {
    std::string lines;
    for (const TDiffRange& range : Result.Ranges)
        lines +=
            Format("0x%08" PRIX64 "-0x%08" PRIX64 " %" PRIu64 "\n", range.Start, range.End, range.Count());
    if (Result.Truncated())
        lines += Format("... %" PRIu64 " more ranges\n", Result.RangeCount - Result.Ranges.size());
    if (Result.SizeA != Result.SizeB) {
        const bool longerA = Result.SizeA > Result.SizeB;
        lines += "sizes differ: " + NameA + Format(" has %" PRIu64 " bytes, ", Result.SizeA) + NameB +
                 Format(" has %" PRIu64 " bytes; ", Result.SizeB) + (longerA ? NameA : NameB) +
                 Format(" is %" PRIu64 " bytes longer, compared with 0xFF beyond the end of ",
                        longerA ? Result.SizeA - Result.SizeB : Result.SizeB - Result.SizeA) +
                 (longerA ? NameB : NameA) + "\n";
    }
    if (Result.Equal())
        lines += "equal\n";
    else
        lines += Format("differ: %" PRIu64 " bytes in %" PRIu64 " ranges\n", Result.DifferingBytes,
                        Result.RangeCount);
    return lines;
}

TJsonObject ComparisonJson(const TBufferComparison& Result, const std::string& NameA,
                           const std::string& NameB) {
    std::vector<TJsonObject> ranges;
    ranges.reserve(Result.Ranges.size());
    for (const TDiffRange& range : Result.Ranges)
        ranges.push_back(TJsonObject()
                             .Add("start", static_cast<int64_t>(range.Start))
                             .Add("end", static_cast<int64_t>(range.End))
                             .Add("count", static_cast<int64_t>(range.Count())));
    return TJsonObject()
        .Add("a", NameA)
        .Add("b", NameB)
        .Add("size_a", static_cast<int64_t>(Result.SizeA))
        .Add("size_b", static_cast<int64_t>(Result.SizeB))
        .Add("size_difference", static_cast<int64_t>(Result.SizeB) - static_cast<int64_t>(Result.SizeA))
        .Add("differing_bytes", static_cast<int64_t>(Result.DifferingBytes))
        .Add("range_count", static_cast<int64_t>(Result.RangeCount))
        .Add("ranges", ranges)
        .Add("ranges_cut", Result.Truncated());
}
