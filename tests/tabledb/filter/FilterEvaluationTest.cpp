/*
 * Checks what parsed filters evaluate to. AllKindsRecord builds a single row holding a value of
 * each field kind, and Holds parses a text over it, selects that row and evaluates. The cases
 * cover numeric width and exactness, booleans, strings and blobs, functions, and date and time
 * constants and arithmetic. Further tests cover short-circuiting, null values, the length cap on
 * string constants, and reusing one parsed filter across rows.
 */
#include "FilterDateTime.h"
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using filter_detail::DayNumberOf;
using filter_detail::kMsPerDay;

// Dates are day numbers with 1/1/0001 as day 1, so Day(1999, 12, 31) is 730119.
double Day(std::int64_t Year, int Month, int DayOfMonth) {
    return static_cast<double>(DayNumberOf({Year, Month, DayOfMonth}));
}
// Milliseconds since midnight: Ms(10, 30, 0, 500) is (630 * 60) * 1000 + 500 = 37800500.
double Ms(int Hour, int Minute, int Second, int Milli = 0) {
    return ((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + Milli;
}

// One row holding a value of every kind the filter evaluates.
TMemoryRecord AllKindsRecord() {
    TMemoryRecord Record;
    Record.AddField("Small", ftSmallint);
    Record.AddField("Wd", ftWord);
    Record.AddField("Int", ftInteger);
    Record.AddField("Big", ftLargeint);
    Record.AddField("Real", ftFloat);
    Record.AddField("Money", ftCurrency);
    Record.AddField("Flag", ftBoolean);
    Record.AddField("Born", ftDate);
    Record.AddField("At", ftTime);
    Record.AddField("Stamp", ftDateTime);
    Record.AddField("Name", ftString);
    Record.AddField("Code", ftFixedChar);
    Record.AddField("Notes", ftMemo);
    Record.AddField("Bin", ftTypedBinary);
    Record.AddField("Spaced", ftString);
    Record.AddField("Accented", ftString);
    using S = std::string;
    // Big is 2^53 + 1, the first integer a double cannot hold. Stamp is a date and time in
    // milliseconds: the day number times kMsPerDay plus the time of day. Accented holds a two-byte
    // UTF-8 character, then t, then that character again, so SUBSTRING and _ are shown to count
    // characters rather than bytes.
    Record.AddRow({std::int64_t{32767}, std::int64_t{65535}, std::int64_t{65536},
                   std::int64_t{9007199254740993}, 2.5, 1.25, true, Day(1999, 12, 31), Ms(10, 30, 0, 500),
                   Day(1999, 12, 31) * kMsPerDay + Ms(23, 59, 58), S("EN25Q32"), S("Q32"), S("hello"),
                   S("hello"), S(" \t pad  "), S("\xC3\xA9t\xC3\xA9")});
    return Record;
}

bool Holds(TMemoryRecord& Record, const std::string& Text, TFilterOptions Options = 0) {
    // Each call parses anew, so no expression carries over from one case to the next.
    TFilterParser Parser(Record);
    Parser.ParseFilter(Text);
    Record.SelectRow(0);
    return Parser.EvaluateFilter(Options);
}

TEST(FilterEvaluation, ExpressionsHoldForTheRow) {
    struct TCase {
        const char* Text;
        TFilterOptions Options;
        bool Expected;
    };
    // Worked values: Small + Wd is 32767 + 65535 = 98302, and Int * Int is 65536 * 65536 = 2^32,
    // which wraps to 0 in the 32-bit integer width. Born - 1 = 730118 is the day before Born's
    // 730119. At is 10:30:00.500, so '10:30:01' is 500 ms away and is equal. '10:30:01.6' is 1100
    // ms away and fails. Stamp against 23:59:59 is exactly 1000 ms away and also fails, so equal
    // means less than one second apart.
    const TCase Cases[] = {
        // Numbers compare by mathematical value across widths; 2^53 + 1 is not the double 2^53.
        {"Big = 9007199254740993", 0, false},
        {"Big > 9007199254740992", 0, true},
        {"Big - 1 = Big - 1", 0, true},
        {"Real = 2.5", 0, true},
        {"Money < Real", 0, true},
        {"Int = 65536.0", 0, true},
        {"Int > 65535.5", 0, true},
        {"Int < 65536.5", 0, true},
        // Arithmetic keeps the width of the higher ranked operand; smallint and word widen to integer.
        {"Small + Wd = 98302", 0, true},
        {"Int * Int = 0", 0, true},
        {"Big * 2 > 18014398509481984", 0, true},
        {"7 / 2 = 3.5", 0, true},
        {"1 / 0 > 1e308", 0, true},
        {"Real * 2 = 5", 0, true},
        {"Name + Code = 'EN25Q32Q32'", 0, true},
        // Booleans as conditions, and compared as truth values.
        {"Flag", 0, true},
        {"NOT Flag", 0, false},
        {"Flag = TRUE", 0, true},
        {"Flag <> FALSE", 0, true},
        {"Flag IN (FALSE)", 0, false},
        {"TRUE AND NOT FALSE", 0, true},
        {"FALSE OR Flag", 0, true},
        // A value that is not boolean holds when it is not zero or not empty.
        {"Int", 0, true},
        {"Int - 65536", 0, false},
        {"Name", 0, true},
        // IN tries the items in order.
        {"Int IN (1, 65536)", 0, true},
        {"Name IN ('x', 'EN25Q32')", 0, true},
        {"Name IN ('x', 'EN*')", 0, true},
        {"Name IN ('x', 'EN*')", foNoPartialCompare, false},
        // Strings, memos and fixed-length strings compare; other blob kinds never equal anything.
        {"Notes = 'hello'", 0, true},
        {"Notes LIKE 'h_l%'", 0, true},
        {"Bin = 'hello'", 0, false},
        {"Bin <> 'hello'", 0, true},
        {"Bin > 'a'", 0, false},
        {"Bin <= 'a'", 0, true},
        {"Code >= 'Q32'", 0, true},
        {"Name < 'EN26'", 0, true},
        {"Name > 'EN25Q3'", 0, true},
        {"Name = 'en25q32'", 0, false},
        {"Name = 'en25q32'", foCaseInsensitive, true},
        {"Accented = '\xC3\x89T\xC3\x89'", foCaseInsensitive, true},
        {"Accented LIKE '\xC3\x89_\xC3\x89'", foCaseInsensitive, true},
        {"Accented LIKE '\xC3\x89_\xC3\x89'", 0, false},
        {"Accented LIKE '_t_'", 0, true},
        {"Name LIKE '%'", 0, true},
        {"'' LIKE '%'", 0, true},
        {"'' LIKE '_'", 0, false},
        {"Name LIKE 'EN25Q32%'", 0, true},
        {"Name LIKE '%Q%2'", 0, true},
        {"Name LIKE 'EN*'", 0, false},
        // Functions.
        {"UPPER('a\xC3\xA9z') = 'A\xC3\xA9Z'", 0, true},
        {"LOWER(Name) = 'en25q32'", 0, true},
        {"TRIM(Spaced) = 'pad'", 0, true},
        {"TRIMLEFT(Spaced) = 'pad  '", 0, true},
        {"TRIMRIGHT(Spaced) = ' \t pad'", 0, true},
        {"SUBSTRING(Name, 3, 2) = '25'", 0, true},
        {"SUBSTRING(Name, 5, 100) = 'Q32'", 0, true},
        {"SUBSTRING(Name, 8, 1) = ''", 0, true},
        {"SUBSTRING(Name, 0, 2) = 'EN'", 0, true},
        {"SUBSTRING(Name, 1, -1) = ''", 0, true},
        {"SUBSTRING(Accented, 2, 2) = 't\xC3\xA9'", 0, true},
        {"YEAR(Born) = 1999 AND MONTH(Born) = 12 AND DAY(Born) = 31", 0, true},
        {"YEAR(Stamp) = 1999 AND DAY(Stamp) = 31", 0, true},
        {"HOUR(At) = 10 AND MINUTE(At) = 30 AND SECOND(At) = 0", 0, true},
        {"HOUR(Stamp) = 23 AND MINUTE(Stamp) = 59 AND SECOND(Stamp) = 58", 0, true},
        {"GETDATE() > Stamp", 0, true},
        {"YEAR(GETDATE()) >= 2024", 0, true},
        // Dates: day numbers; a date against a date and time compares the day only.
        {"Born = '12/31/1999'", 0, true},
        {"Born < '1/1/2000'", 0, true},
        {"Born = '12/31/99'", 0, true},
        {"Born = Stamp", 0, true},
        {"'12/31/1999' = Born", 0, true},
        {"Born IN ('1/1/2000', '12/31/1999')", 0, true},
        // Times and dates with times are equal within a second.
        {"At = '10:30'", 0, true},
        {"At = '10:30:01'", 0, true},
        {"At = '10:30:01.6'", 0, false},
        {"At = '10:30:00.500AM'", 0, true},
        {"At = 'AM10:30'", 0, true},
        {"At = '10:30PM'", 0, false},
        {"At > '10:29'", 0, true},
        {"Stamp = '12/31/1999 23:59:58.9'", 0, true},
        {"Stamp = '12/31/1999 23:59:59'", 0, false},
        {"Stamp = '12/31/1999 11:59:58 PM'", 0, true},
        {"Stamp < '1/1/2000 0:00'", 0, true},
        // A time never equals, precedes or follows a date: only <>, <= and >= hold.
        {"At = Born", 0, false},
        {"At < Stamp", 0, false},
        {"At > Stamp", 0, false},
        {"At <> Stamp", 0, true},
        {"At <= Born", 0, true},
        // Date arithmetic: days for dates, milliseconds for times, whole days for dates with times.
        {"Born + 1 = '1/1/2000'", 0, true},
        {"Born - '12/30/1999' = 1", 0, true},
        {"Born - Born = 0", 0, true},
        {"At + 1000 = '10:30:01.5'", 0, true},
        {"At - At = 0", 0, true},
        {"Stamp + 1 = '1/1/2000 23:59:58'", 0, true},
        {"Stamp - 1 = Stamp - 0 - 86400000", 0, true},
        {"Stamp - Born = 86398000", 0, true},
        {"'1/1/2000' - Born = 86400000", 0, true},
        {"Born - 1 = 730118", 0, true},
    };
    // Each case gets a fresh record, since Holds selects a row on it every time.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        TMemoryRecord Record = AllKindsRecord();
        EXPECT_EQ(Holds(Record, Case.Text, Case.Options), Case.Expected);
    }
}

// Reading Small is made to throw std::logic_error, so each expectation shows whether evaluation
// reached Small. Int is 65536, so Int = 1 already settles the AND as false, and Int = 65536
// settles the OR as true. The first IN stops at its matching item 65536. Only the last IN, whose
// first item 1 misses, reads Small and throws.
TEST(FilterEvaluation, AndOrAndInStopOnceTheOutcomeIsKnown) {
    TMemoryRecord Record = AllKindsRecord();
    Record.SetForbiddenField(Record.FindField("Small")->Index);
    EXPECT_FALSE(Holds(Record, "(Int = 1) AND (Small = 1)"));
    EXPECT_TRUE(Holds(Record, "(Int = 65536) OR (Small = 1)"));
    EXPECT_TRUE(Holds(Record, "Int IN (65536, Small)"));
    EXPECT_THROW((void)Holds(Record, "Int IN (1, Small)"), std::logic_error);
}

TEST(FilterEvaluation, NullValuesReadAsZeroOrEmpty) {
    TMemoryRecord Record = AllKindsRecord();
    Record.SetNullField(Record.FindField("Int")->Index);
    EXPECT_TRUE(Holds(Record, "Int = 0"));
    Record.SetNullField(Record.FindField("Name")->Index);
    EXPECT_TRUE(Holds(Record, "Name = ''"));
}

// Constants are cut to 512 characters, not bytes. So 600 x's equal 512 x's, and 600 two-byte UTF-8
// characters equal 512 of them, which is 1024 bytes. A doubled quote inside a constant stands for
// one quote, so 'it''s' equals it, a quote and s joined with +.
TEST(FilterEvaluation, StringConstantsKeepAtMost512Characters) {
    TMemoryRecord Record = AllKindsRecord();
    EXPECT_TRUE(Holds(Record, "'" + std::string(600, 'x') + "' = '" + std::string(512, 'x') + "'"));
    std::string Long;
    std::string Kept;
    for (int i = 0; i < 600; ++i)
        Long += "\xC3\xA9";
    for (int i = 0; i < 512; ++i)
        Kept += "\xC3\xA9";
    EXPECT_TRUE(Holds(Record, "'" + Long + "' = '" + Kept + "'"));
    EXPECT_TRUE(Holds(Record, "'it''s' = 'it' + '''' + 's'"));
}

// One parse is evaluated over all five ChipListRecord rows, twice. Only row 1 (EN25Q32, Size 4096)
// passes. LIKE is case-sensitive here, so en25q32 fails; XEN25 lacks the prefix, and EN25Q320 has
// Size 2048. The second pass repeats the first, so evaluating one row leaves nothing behind for
// the next.
TEST(FilterEvaluation, AParsedFilterFollowsTheCurrentRow) {
    TMemoryRecord Record = ChipListRecord();
    TFilterParser Parser(Record);
    Parser.ParseFilter("ChipName LIKE 'EN25%' AND Size >= 4096");
    std::vector<bool> Seen;
    for (int Pass = 0; Pass < 2; ++Pass)
        for (std::size_t Row = 0; Row < Record.RowCount(); ++Row) {
            Record.SelectRow(Row);
            Seen.push_back(Parser.EvaluateFilter(0));
        }
    EXPECT_EQ(Seen, (std::vector<bool>{true, false, false, false, false, true, false, false, false, false}));
}

TEST(FilterEvaluation, AnEmptyParserAcceptsEveryRow) {
    TMemoryRecord Record = ChipListRecord();
    TFilterParser Parser(Record);
    EXPECT_FALSE(Parser.HasExpression());
    EXPECT_TRUE(Parser.EvaluateFilter(0));
}

} // namespace
