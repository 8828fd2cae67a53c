/*
 * Checks how the parser fails. The tests cover the exact message for each malformed text, type
 * rules that refuse operands at parse time, and date and time constants that do not read. They
 * also cover the nesting limits at their exact edge, and that a failed parse clears an expression
 * parsed before it. Every check parses on a ChipListRecord, some with boolean, date and time
 * fields added.
 */
#include "FilterTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One malformed filter text and the exact message that parsing it must raise.
struct TErrorCase {
    std::string Text;
    std::string Message;
};

// Every parse error, with the current token named in quotes or as "nothing" at the end of the text.
const TErrorCase kParseErrors[] = {
    {"", "Expression expected but nothing found"},
    {"Type = ", "Expression expected but nothing found"},
    {"Type = )", "Expression expected but ')' found"},
    {"Type = , 1", "Expression expected but ',' found"},
    {"Type <> <= 1", "Expression expected but '<=' found"},
    {"Type IN 1", "'(' expected but '1' found"},
    {"Name IN 'x'", "'(' expected but 'x' found"},
    {"Type IN", "'(' expected but nothing found"},
    {"Type IN ( )", "IN predicate list may not be empty"},
    {"Type IN (1 2)", "')' or ',' expected but '2' found"},
    {"Type IN (1, 2 Type)", "')' or ',' expected but 'Type' found"},
    {"UPPER(Name Name) = 'x'", "')' or ',' expected but 'Name' found"},
    {"Type IN (1,", "Expression expected but nothing found"},
    {"(Type = 1", "')' expected but nothing found"},
    {"(Type = 1 2)", "')' expected but '2' found"},
    {"(Type = 1 = 2)", "')' expected but '=' found"},
    {"UPPER(Name", "')' expected but nothing found"},
    {"Type = 1 = 2", "Filter expression incorrectly terminated"},
    {"Type = 1)", "Filter expression incorrectly terminated"},
    {"Type = 1 OR Type = 2 Name", "Filter expression incorrectly terminated"},
    {"Type # 1", "Invalid filter expression character: '#'"},
    {"Type = .5", "Invalid filter expression character: '.'"},
    {"Type = 1 \"x\"", "Invalid filter expression character: '\"'"},
    {"Name = \xC3\xBC", "Invalid filter expression character: '\xC3\xBC'"},
    {"Type = 1 /* no end", "Invalid filter expression character: '/'"},
    {"Type = 'abc''", "Unterminated string constant"},
    {"'", "Unterminated string constant"},
    {"[Type", "Unterminated field name"},
    {"Nme = 'x'", "Field 'Nme' not found"},
    {"[Chip Name] = 'x'", "Field 'Chip Name' not found"},
    {"not not (Type = 2)", "Field 'not' not found"},
    {"Size = 1e", "'1e' is not a valid floating point value"},
    {"Size = - 1", "'-' is not a valid floating point value"},
    {"Size = 1.2.3", "'1.2.3' is not a valid floating point value"},
};

// Some cases in the table: in '- 1' the minus after an operator starts a number token, which the
// space ends at '-', so it is not a valid number. In '.5' the dot cannot begin a token. An
// unclosed comment leaves its '/' as an invalid character. The lowercase 'not not' is reported as
// written.
TEST(FilterParseErrors, EachErrorHasItsMessage) {
    TMemoryRecord Record = ChipListRecord();
    for (const TErrorCase& Case : kParseErrors) {
        SCOPED_TRACE(Case.Text);
        EXPECT_EQ(ParseError(Record, Case.Text), Case.Message);
    }
}

// Each text is well formed but mixes kinds that the parser refuses. LIKE needs strings on both
// sides, and NOT, AND and OR need booleans. Functions check the count and kinds of their
// arguments. Dates accept only + and - with a number on the right, and a time does not compare
// with a plain number.
TEST(FilterParseErrors, TypeRulesRefuseMismatchedOperands) {
    TMemoryRecord Record = ChipListRecord();
    Record.AddField("Flag", ftBoolean);
    Record.AddField("Born", ftDate);
    Record.AddField("At", ftTime);
    for (const char* Text : {"Type LIKE 'x'",
                             "Name LIKE 1",
                             "Name + 1 = 2",
                             "Name - Name = 'x'",
                             "NOT Type",
                             "Type AND TRUE",
                             "Flag OR Type",
                             "Flag < TRUE",
                             "Name = Type",
                             "Type IN ('a')",
                             "Name IN (1)",
                             "Flag IN (1)",
                             "UPPER(Type) = 'x'",
                             "UPPER(Name, Name) = 'x'",
                             "TRIM() = 'x'",
                             "SUBSTRING(Name, Size, 1) = 'x'",
                             "SUBSTRING(Name, 1) = 'x'",
                             "SUBSTRING(Name, 1, 1.5) = 'x'",
                             "YEAR(Name) = 1",
                             "YEAR(At) = 1",
                             "HOUR(Born) = 1",
                             "GETDATE(1) = Born",
                             "Born * 2 = 1",
                             "Born + Born = 1",
                             "1 + Born = Born",
                             "Born + '1/1/2000' = Born",
                             "At = 1",
                             "Born = Name",
                             "Born IN (Type)"}) {
        SCOPED_TRACE(Text);
        EXPECT_EQ(ParseError(Record, Text), "Type mismatch in expression");
    }
}

// A constant compared with a date, time or date-time field is converted during parsing, and the
// error names the kind the text was read as. '13:00PM' reads as a time whose hour is out of range,
// while '13:00 PM', with a space, is reported as a date and time.
TEST(FilterParseErrors, DateConstantsThatDoNotReadAsDatesFail) {
    TMemoryRecord Record = ChipListRecord();
    Record.AddField("Born", ftDate);
    Record.AddField("At", ftTime);
    Record.AddField("Stamp", ftDateTime);
    EXPECT_EQ(ParseError(Record, "Born = 'abc'"), "'abc' is not a valid date");
    EXPECT_EQ(ParseError(Record, "Born = '2/30/2000'"), "'2/30/2000' is not a valid date");
    EXPECT_EQ(ParseError(Record, "At = '25:00'"), "'25:00' is not a valid time");
    EXPECT_EQ(ParseError(Record, "At = '13:00 PM'"), "'13:00 PM' is not a valid date and time");
    EXPECT_EQ(ParseError(Record, "At = '13:00PM'"), "'13:00PM' is not a valid time");
    EXPECT_EQ(ParseError(Record, "Stamp = '1/2/2000 x'"), "'1/2/2000 x' is not a valid date and time");
}

// 100000 open parentheses, 5000 nested UPPER calls and a chain of 20001 ORs all fail with the
// nesting message. So depth is limited both while parsing and in the tree that the OR chain
// builds.
TEST(FilterParseErrors, DeepNestingFailsWithAMessageInsteadOfExhaustingTheStack) {
    TMemoryRecord Record = ChipListRecord();
    const std::string Parens = std::string(100000, '(') + "Type = 1" + std::string(100000, ')');
    EXPECT_EQ(ParseError(Record, Parens), "Filter expression nested too deeply");
    const std::string Calls = [] {
        std::string Text;
        for (int i = 0; i < 5000; ++i)
            Text += "UPPER(";
        return Text + "Name" + std::string(5000, ')') + " = 'x'";
    }();
    EXPECT_EQ(ParseError(Record, Calls), "Filter expression nested too deeply");
    std::string Chain = "Type = 1";
    for (int i = 0; i < 20000; ++i)
        Chain += " OR Type = 1";
    EXPECT_EQ(ParseError(Record, Chain), "Filter expression nested too deeply");
}

// Tests the exact limits: kMaxNesting parentheses still parse. The chain starts at depth two for
// its comparison, and the loop adds kMaxTreeDepth - 2 ORs, which lands exactly on kMaxTreeDepth;
// one more OR fails.
TEST(FilterParseErrors, NestingWithinTheLimitsParses) {
    TMemoryRecord Record = ChipListRecord();
    const int Depth = TExprParserBase::kMaxNesting;
    const std::string Parens = std::string(Depth, '(') + "Type = 2" + std::string(Depth, ')');
    EXPECT_EQ(AcceptedIds(Record, Parens), (std::vector<std::int64_t>{1, 4}));
    // Each OR adds one level above the two of a comparison.
    std::string Chain = "Type = 3";
    for (int i = 0; i < TExprParserBase::kMaxTreeDepth - 2; ++i)
        Chain += " OR Type = 3";
    EXPECT_EQ(AcceptedIds(Record, Chain), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ParseError(Record, Chain + " OR Type = 3"), "Filter expression nested too deeply");
}

// The failed second parse must also drop the first expression, so the parser is not left holding
// Type = 2.
TEST(FilterParseErrors, AFailedParseLeavesNoExpression) {
    TMemoryRecord Record = ChipListRecord();
    TFilterParser Parser(Record);
    Parser.ParseFilter("Type = 2");
    EXPECT_TRUE(Parser.HasExpression());
    EXPECT_THROW(Parser.ParseFilter("Type = "), EFilterError);
    EXPECT_FALSE(Parser.HasExpression());
}

} // namespace
