/*
 * Runs a table of filter texts, each against a fresh ChipListRecord. Each case checks either the
 * IDs of the rows accepted under the given options or the exact parse error message.
 */
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using TIds = std::vector<std::int64_t>;

struct TEdgeCase {
    const char* Text;
    TFilterOptions Options;
    // Either the IDs of the accepted rows or the message of the parse error.
    std::variant<TIds, std::string> Outcome;
};

// Example: with no options, Name = 'EN*' takes the star as a prefix match and accepts EN25, EN*
// and ENX (IDs 1, 2, 3). foNoPartialCompare keeps only the literal EN* (ID 2). foCaseInsensitive
// adds en (ID 5) but not E (ID 4), which is shorter than the prefix.
const TEdgeCase kEdgeCases[] = {
    {"(Type=3) OR (Type=2)", 0, TIds{1, 2, 4}},
    {"(Manufacture='Acme') AND (ChipType = 0)", 0, TIds{1, 3}},
    {"ChipName like '%EN25%'", 0, TIds{1, 2, 4}},
    {"ChipName like '%EN25%'", foCaseInsensitive, TIds{1, 2, 3, 4}},
    {"ChipName like 'EN25_32'", 0, TIds{1}},
    {"Name = 'EN*'", 0, TIds{1, 2, 3}},
    {"Name = 'EN*'", foNoPartialCompare, TIds{2}},
    {"Name = 'EN*'", foCaseInsensitive, TIds{1, 2, 3, 5}},
    {"Name = '*'", 0, TIds{1, 2, 3, 4, 5}},
    {"ID=5 AND", 0, std::string("Expression expected but nothing found")},
    {"Type = 'abc", 0, std::string("Unterminated string constant")},
    {"[Type = 1", 0, std::string("Unterminated field name")},
    {"Type IN ()", 0, std::string("IN predicate list may not be empty")},
    {"Type IN (1, 2", 0, std::string("')' expected but nothing found")},
    {"Type = 1 2", 0, std::string("Filter expression incorrectly terminated")},
    {"Type = 'x'", 0, std::string("Type mismatch in expression")},
    {"Size - 1 = 4095", 0, TIds{1, 3}},
    {"Size = -1", 0, TIds{5}},
    {"/* all */ Type = 2", 0, TIds{1, 4}},
    {"Type = 2 /* a*b */", 0, TIds{1, 4}},
    {"NOT NOT (Type = 2)", 0, std::string("Field 'NOT' not found")},
};

TEST(FilterEdgeCases, EachFilterTextAcceptsTheRightRowsOrFailsWithItsMessage) {
    for (const TEdgeCase& Case : kEdgeCases) {
        SCOPED_TRACE(Case.Text);
        // A fresh record for each case keeps one case's selected row from carrying into the next.
        TMemoryRecord Record = ChipListRecord();
        if (const auto* Ids = std::get_if<TIds>(&Case.Outcome)) {
            EXPECT_EQ(AcceptedIds(Record, Case.Text, Case.Options), *Ids);
        } else {
            EXPECT_EQ(ParseError(Record, Case.Text), std::get<std::string>(Case.Outcome));
        }
    }
}

} // namespace
