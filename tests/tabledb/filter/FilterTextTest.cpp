// The building blocks under the parser: tokens, numbers, text comparison and the calendar.

#include "FilterText.h"
#include "FilterDateTime.h"
#include "FilterNumber.h"
#include "TSyntaxParserBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace filter_detail;

// Runs the tokenizer of TSyntaxParserBase on its own. List sets the text, then collects each
// token's kind and text until End.
class TTokenLister : public TSyntaxParserBase {
public:
    explicit TTokenLister(std::string Separator) { SetDecimalSeparator(std::move(Separator)); }
    std::vector<std::pair<TTokenKind, std::string>> List(std::string_view Text) {
        SetText(Text);
        std::vector<std::pair<TTokenKind, std::string>> Tokens;
        for (NextToken(); Token() != TTokenKind::End; NextToken())
            Tokens.emplace_back(Token(), TokenText());
        return Tokens;
    }
};

using K = TTokenKind;

// Minus is an operator after a name, a bracketed field name, a string or a closing parenthesis.
// After an opening parenthesis or a comma it starts a signed number, and the exponent sign in
// -2e-3 stays inside that number.
TEST(FilterTokens, MinusIsSubtractionOnlyAfterAnOperand) {
    TTokenLister Lister(".");
    EXPECT_EQ(Lister.List("Size-1"),
              (std::vector<std::pair<K, std::string>>{{K::Name, "Size"}, {K::Minus, "-"}, {K::Number, "1"}}));
    EXPECT_EQ(Lister.List("[A]-'x'-)-2"), (std::vector<std::pair<K, std::string>>{{K::FieldName, "A"},
                                                                                  {K::Minus, "-"},
                                                                                  {K::String, "x"},
                                                                                  {K::Minus, "-"},
                                                                                  {K::CloseParen, ")"},
                                                                                  {K::Minus, "-"},
                                                                                  {K::Number, "2"}}));
    EXPECT_EQ(Lister.List("(-2e-3,-1)"), (std::vector<std::pair<K, std::string>>{{K::OpenParen, "("},
                                                                                 {K::Number, "-2e-3"},
                                                                                 {K::Comma, ","},
                                                                                 {K::Number, "-1"},
                                                                                 {K::CloseParen, ")"}}));
}

// A name may go on with dots, underscores and brackets, so a.b_[1] is one name. Keywords keep the
// case they were written in. Two-character operators are taken before their one-character
// prefixes, so <><=>= splits as <>, <= and >=.
TEST(FilterTokens, OperatorsKeywordsAndNames) {
    TTokenLister Lister(".");
    EXPECT_EQ(Lister.List("a.b_[1] like IN <><=>=< >*/+="),
              (std::vector<std::pair<K, std::string>>{{K::Name, "a.b_[1]"},
                                                      {K::Like, "like"},
                                                      {K::In, "IN"},
                                                      {K::NotEqual, "<>"},
                                                      {K::LessEqual, "<="},
                                                      {K::GreaterEqual, ">="},
                                                      {K::Less, "<"},
                                                      {K::Greater, ">"},
                                                      {K::Star, "*"},
                                                      {K::Slash, "/"},
                                                      {K::Plus, "+"},
                                                      {K::Equal, "="}}));
    // Only one comment is skipped before a token: a second one is read as operators.
    EXPECT_EQ(Lister.List("/* a */ /* b */"),
              (std::vector<std::pair<K, std::string>>{
                  {K::Slash, "/"}, {K::Star, "*"}, {K::Name, "b"}, {K::Star, "*"}, {K::Slash, "/"}}));
}

// With a comma as decimal separator, a comma between digits belongs to the number, as in 1,2. A
// comma followed by a space ends the number and acts as a list comma, so (1,5, 2) gives 1,5 and 2.
TEST(FilterTokens, ADecimalCommaEndingBeforeASpaceSeparatesListItems) {
    TTokenLister Lister(",");
    EXPECT_EQ(Lister.List("(1,5, 2)"), (std::vector<std::pair<K, std::string>>{{K::OpenParen, "("},
                                                                               {K::Number, "1,5"},
                                                                               {K::Comma, ","},
                                                                               {K::Number, "2"},
                                                                               {K::CloseParen, ")"}}));
    EXPECT_EQ(Lister.List("1, 2"),
              (std::vector<std::pair<K, std::string>>{{K::Number, "1"}, {K::Comma, ","}, {K::Number, "2"}}));
    EXPECT_EQ(Lister.List("1,2"), (std::vector<std::pair<K, std::string>>{{K::Number, "1,2"}}));
}

// Values that fit in 32 bits are ftInteger: 2147483647 and -2147483648 fit, but 2147483648 becomes
// ftFloat. A dot under a comma separator throws, and so does an overflowing exponent such as
// 1e999.
TEST(FilterNumbers, ThirtyTwoBitIntegersAreIntegersAndEverythingElseFloat) {
    EXPECT_EQ(ConvertNumber("2147483647", ".").Type, ftInteger);
    EXPECT_EQ(ConvertNumber("-2147483648", ".").Integer, -2147483648LL);
    EXPECT_EQ(ConvertNumber("2147483648", ".").Type, ftFloat);
    EXPECT_EQ(ConvertNumber("2147483648", ".").Float, 2147483648.0);
    EXPECT_EQ(ConvertNumber("1,5", ",").Float, 1.5);
    EXPECT_EQ(ConvertNumber("1E+3", ".").Float, 1000.0);
    EXPECT_THROW((void)ConvertNumber("1.5", ","), std::runtime_error);
    EXPECT_THROW((void)ConvertNumber("1e999", "."), std::runtime_error);
}

// An integer compared with a double is not rounded to a double first. So 2^53 + 1 is greater than
// the double 2^53, and INT64_MAX is less than 2^63 even though it converts to that double. NaN
// compares as unordered.
TEST(FilterNumbers, MixedComparisonIsExact) {
    EXPECT_EQ(CompareMixed(9007199254740993LL, 9007199254740992.0), std::partial_ordering::greater);
    EXPECT_EQ(CompareMixed(-1, -0.5), std::partial_ordering::less);
    EXPECT_EQ(CompareMixed(INT64_MAX, 9223372036854775808.0), std::partial_ordering::less);
    EXPECT_EQ(CompareMixed(INT64_MIN, -9223372036854775808.0), std::partial_ordering::equivalent);
    EXPECT_EQ(CompareMixed(0, std::nan("")), std::partial_ordering::unordered);
}

// The 20000-character case has eight % runs before a final b that never matches, and it checks
// that the matcher still finishes. Trying every split of every % would grow with a high power of
// the length. The short cases show that % matches the empty string and _ matches exactly one
// character.
TEST(FilterText, LikeMatchesWildcardsWithoutBacktrackingBlowUp) {
    const TFilterLocale Locale = TFilterLocale::Named("C.UTF-8");
    auto Like = [&](const std::wstring& Value, const std::wstring& Pattern) {
        return MatchesLike(Value, Pattern, Locale.Handle());
    };
    EXPECT_TRUE(Like(L"", L"%"));
    EXPECT_TRUE(Like(L"", L"%%"));
    EXPECT_FALSE(Like(L"", L"_"));
    EXPECT_TRUE(Like(L"abcabd", L"%abd"));
    EXPECT_TRUE(Like(L"a%b", L"a%b"));
    EXPECT_FALSE(Like(L"abc", L"a%d%"));
    EXPECT_TRUE(Like(L"abc", L"___"));
    EXPECT_FALSE(Like(L"abc", L"____"));
    const std::wstring Long(20000, L'a');
    EXPECT_FALSE(Like(Long, L"%a%a%a%a%a%a%a%b"));
}

// Texts compare over their full length. Characters after an embedded NUL still decide the order
// (ab\0c before ab\0d), and a prefix orders before a longer text.
TEST(FilterText, CollationOrdersAndEmbeddedNulsDoNotCutTexts) {
    const TFilterLocale Locale = TFilterLocale::Named("C.UTF-8");
    const std::wstring WithNul(L"ab\0c", 4);
    const std::wstring OtherNul(L"ab\0d", 4);
    EXPECT_EQ(CollateTexts(WithNul, OtherNul, Locale.Handle()), std::weak_ordering::less);
    EXPECT_EQ(CollateTexts(L"ab", WithNul, Locale.Handle()), std::weak_ordering::less);
    EXPECT_EQ(CollateTexts(L"b", L"ab", Locale.Handle()), std::weak_ordering::greater);
}

// Each call replaces Out rather than appending to it. A lead byte cut off at the end, a three-byte
// sequence encoding a surrogate, and the overlong two-byte form C0 AF each decode to one U+FFFD.
TEST(FilterText, MalformedUtf8DecodesAsReplacementCharacters) {
    std::wstring Out;
    DecodeUtf8("a\xC3", Out);
    EXPECT_EQ(Out, (std::wstring{L'a', wchar_t(0xFFFD)}));
    DecodeUtf8("\xE2\x82\xAC\xED\xA0\x80", Out);
    EXPECT_EQ(Out, (std::wstring{wchar_t(0x20AC), wchar_t(0xFFFD)}));
    DecodeUtf8("\xC0\xAF", Out);
    EXPECT_EQ(Out, (std::wstring{wchar_t(0xFFFD)}));
}

// Day numbers start with 1/1/0001 as day 1, and 12/30/1899 is 693594. 2000 is a leap year, so 2/28
// to 3/1 is two days. CivilDateOf inverts DayNumberOf, as the round trip over several day numbers
// shows.
TEST(FilterCalendar, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
    EXPECT_EQ(DayNumberOf({1, 1, 1}), 1);
    EXPECT_EQ(DayNumberOf({1899, 12, 30}), 693594);
    EXPECT_EQ(DayNumberOf({2000, 3, 1}) - DayNumberOf({2000, 2, 28}), 2);
    for (std::int64_t Day : {1LL, 693594LL, 730180LL, 3652059LL}) {
        const TCivilDate Date = CivilDateOf(Day);
        EXPECT_EQ(DayNumberOf(Date), Day);
    }
    const TCivilDate Leap = CivilDateOf(DayNumberOf({2024, 2, 29}));
    EXPECT_EQ(Leap.Year, 2024);
    EXPECT_EQ(Leap.Month, 2);
    EXPECT_EQ(Leap.Day, 29);
}

// The kind comes from the text. A date alone gives ftDate as a day number, and a time alone gives
// ftTime in milliseconds since midnight. Both together give ftDateTime as the day number times
// kMsPerDay plus the time. In 12:05:07.25am, 12 AM is hour 0, so the value is (5 * 60 + 7) * 1000
// + 250 = 307250. Surrounding spaces are ignored; month 0, a five-digit year and hour 0 with PM
// throw.
TEST(FilterCalendar, DateConstantsTakeTheirKindFromTheirText) {
    const TFilterLocale Locale = TFilterLocale::Named("C.UTF-8");
    const TDateConstant Date = ConvertDateConstant(" 2/29/2000 ", Locale);
    EXPECT_EQ(Date.Type, ftDate);
    EXPECT_EQ(Date.Value, DayNumberOf({2000, 2, 29}));
    const TDateConstant Time = ConvertDateConstant("12:05:07.25am", Locale);
    EXPECT_EQ(Time.Type, ftTime);
    EXPECT_EQ(Time.Value, (5 * 60 + 7) * 1000 + 250);
    const TDateConstant Both = ConvertDateConstant("1/2/2000 13:00", Locale);
    EXPECT_EQ(Both.Type, ftDateTime);
    EXPECT_EQ(Both.Value, DayNumberOf({2000, 1, 2}) * kMsPerDay + 13 * 3600000);
    EXPECT_THROW((void)ConvertDateConstant("0/1/2000", Locale), std::runtime_error);
    EXPECT_THROW((void)ConvertDateConstant("1/1/12345", Locale), std::runtime_error);
    EXPECT_THROW((void)ConvertDateConstant("0:00 PM", Locale), std::runtime_error);
}

} // namespace

namespace {

// Time of day from a date-time as milliseconds: a floored remainder, also at the ends of the range
// (a fuzzed HOUR() of an extreme date-time overflowed here).
TEST(FilterDateTimeArithmetic, FlooredRemainderNeverOverflows) {
    // FloorMod always lands in [0, day): -1 gives day - 1, and -day gives 0. C++ % truncates
    // toward zero, so INT64_MIN % day is negative and the expected floored value adds day back. At
    // INT64_MAX the two kinds of remainder agree.
    constexpr std::int64_t day = 86400000;
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {day + 5, 5},
        {-1, day - 1},
        {-day, 0},
        {INT64_MAX, INT64_MAX % day},
        {INT64_MIN, day + INT64_MIN % day},
    };
    for (const auto& [value, remainder] : cases)
        EXPECT_EQ(FloorMod(value, day), remainder) << value;
}

} // namespace
