// fuzz-libs: tabledb_filter
// Parses random filter text and evaluates it against a few rows holding extreme values of every kind.
// Only a clean EFilterError may come out of a bad text; anything else is a finding.

#include "../tests/tabledb/filter/TMemoryRecord.h"
#include "EFilterError.h"
#include "TFilterParser.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TMemoryRecord MakeRecord() {
    TMemoryRecord Record;
    const std::pair<const char*, TFieldType> Fields[] = {
        {"Small", ftSmallint}, {"Wd", ftWord},    {"Int", ftInteger},    {"Auto", ftAutoInc},
        {"Big", ftLargeint},   {"Real", ftFloat}, {"Money", ftCurrency}, {"Flag", ftBoolean},
        {"Born", ftDate},      {"At", ftTime},    {"Stamp", ftDateTime}, {"Name", ftString},
        {"Code", ftFixedChar}, {"Notes", ftMemo}, {"Bin", ftTypedBinary}};
    for (const auto& [Name, Type] : Fields)
        Record.AddField(Name, Type);
    using V = std::vector<TMemoryRecord::TValue>;
    using S = std::string;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    Record.AddRow(V{std::int64_t{-32768}, std::int64_t{65535}, std::int64_t{2147483647}, std::int64_t{1},
                    kMin, kNaN, kInf, true, -1e300, kNaN, kInf, S("EN25Q32"), S(""),
                    S(std::string("a\0b", 3)), S("\xFF\xFE")});
    Record.AddRow(V{std::int64_t{0}, std::int64_t{0}, std::int64_t{-2147483647 - 1}, std::int64_t{0}, kMax,
                    -0.0, -kInf, false, 1e300, -1e300, kNaN, S("%_*"), S("\xC3\xA9"), S(""), S("")});
    Record.AddRow(V{std::int64_t{1}, std::int64_t{1}, std::int64_t{0}, std::int64_t{-1}, std::int64_t{0}, 1.5,
                    2.5, true, 730119.0, 37800000.0, 730119.0 * 86400000.0, S(std::string(1000, 'x')), S("Q"),
                    S("hello"), S("x")});
    return Record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    static TMemoryRecord Record = MakeRecord();
    const TFilterOptions Options = Data[0] & (foCaseInsensitive | foNoPartialCompare);
    const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TFilterParser Parser(Record);
    try {
        Parser.ParseFilter(Text);
    } catch (const EFilterError&) {
        return 0;
    }
    for (std::size_t Row = 0; Row < Record.RowCount(); ++Row) {
        Record.SelectRow(Row);
        (void)Parser.EvaluateFilter(Options);
    }
    return 0;
}
