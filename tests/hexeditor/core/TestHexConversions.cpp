// Hex text and number text.
#include "HexTestSupport.h"

namespace {

TEST(HexConversions, HexTextToBytesSkipsNonDigitsAndDropsALoneTrailingDigit) {
    // The space and the dash are skipped. The lone trailing C is dropped, and swapping reverses
    // the two digits of each byte.
    EXPECT_EQ(HexTextToBytes(std::string_view("12 ab-C"), false), (std::vector<uint8_t>{0x12, 0xAB}));
    EXPECT_EQ(HexTextToBytes(std::string_view("12 ab-C"), true), (std::vector<uint8_t>{0x21, 0xBA}));
    EXPECT_EQ(HexTextToBytes(std::string_view(""), false), std::vector<uint8_t>{});
    // g and x are skipped and the non-ASCII bytes count as non-digits. That leaves 0, 1 and f:
    // 0x01, with the lone f dropped.
    EXPECT_EQ(HexTextToBytes(std::string_view("g0x1\xC3\xA4"
                                              "f"),
                             false),
              (std::vector<uint8_t>{0x01}));
    // The UTF-16 overload accepts only ASCII hex digits and returns its bytes as char16_t values.
    EXPECT_EQ(HexTextToBytes(std::u16string_view(u"FF\u0660 00"), false), (std::u16string{0xFF, 0x00}));
}

TEST(HexConversions, BytesToHexTextIsUpperCaseAndRoundTrips) {
    const uint8_t bytes[] = {0x41, 0x42, 0x00, 0xC3, 0x0F};
    // The output is upper case. Swap reverses each byte's digits, and the loop below round-trips
    // both modes.
    EXPECT_EQ(BytesToHexText(bytes, 5, false), "414200C30F");
    EXPECT_EQ(BytesToHexText(bytes, 5, true), "1424003CF0");
    EXPECT_EQ(BytesToHexText(bytes, 0, false), "");
    for (bool swap : {false, true})
        EXPECT_EQ(HexTextToBytes(BytesToHexText(bytes, 5, swap), swap),
                  std::vector<uint8_t>(bytes, bytes + 5));
}

TEST(HexConversions, ParseNumberTextForms) {
    struct TCase {
        const char* Text;
        int Value;
    } cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"1Fh", 31},
        {"1FH", 31},
        {"17o", 15},
        {"o17", 15},
        {"O17", 15},
        {"101%", 5},
        {"%101", 5},
        {"42", 42},
        {"-42", -42},
        {"0", 0},
        {"0x", 0},
        {"ah", 10},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    // Prefixes 0x, 0X and $ and suffixes h and H mean hex. A leading or trailing o or O means
    // octal, and % means binary. "0x" alone is 0 and "ah" is 10. 0xFFFFFFFF wraps to -1, while
    // decimal text must fit in int.
    for (const TCase& c : cases)
        EXPECT_EQ(ParseNumberText(c.Text), c.Value) << c.Text;
}

TEST(HexConversions, BadNumbersRaiseTheirMessages) {
    // The radix is printed in hex with a trailing h (16 is 10h, 8 is 8h, 10 is ah), and the bad
    // character is upper-cased.
    ExpectHexError([] { (void)ParseDigits("1G", 16); },
                   "Invalid character G, cannot convert using radix 10h");
    ExpectHexError([] { (void)ParseDigits("19", 8); }, "Invalid character 9, cannot convert using radix 8h");
    ExpectHexError([] { (void)ParseNumberText("0x1g"); },
                   "Invalid character G, cannot convert using radix 10h");
    ExpectHexError([] { (void)ParseNumberText("12a"); }, "'12a' is not a valid integer value");
    ExpectHexError([] { (void)ParseNumberText(""); }, "'' is not a valid integer value");
    // Decimal text out of int range gives the "not a valid integer" message. Hex beyond 32 bits
    // gives "too large" instead.
    ExpectHexError([] { (void)ParseNumberText("2147483648"); }, "'2147483648' is not a valid integer value");
    ExpectHexError([] { (void)ParseNumberText("0x100000000"); }, "Number 100000000 is too large");
    ExpectHexError([] { (void)ParseDigits("1\xC3\xA4", 10); },
                   "Invalid character \xC3\xA4, cannot convert using radix ah");
    // Empty digits parse to 0, whereas empty number text is an error.
    EXPECT_EQ(ParseDigits("", 16), 0);
}

TEST(HexConversions, FormatDigitsPadsAndUsesUpperCase) {
    // The third argument is the minimum digit count. With 0, the value 0 prints as an empty
    // string.
    EXPECT_EQ(FormatDigits(0xABC, 16, 1), "ABC");
    EXPECT_EQ(FormatDigits(0xABC, 16, 8), "00000ABC");
    EXPECT_EQ(FormatDigits(5, 2, 0), "101");
    EXPECT_EQ(FormatDigits(0, 16, 0), "");
    EXPECT_EQ(FormatDigits(0, 10, 1), "0");
    EXPECT_EQ(FormatDigits(0xFFFFFFFFu, 16, 1), "FFFFFFFF");
    for (uint32_t value : {0u, 1u, 255u, 4096u, 0x7FFFFFFFu})
        for (int radix : {2, 8, 10, 16})
            EXPECT_EQ(static_cast<uint32_t>(ParseDigits(FormatDigits(value, radix, 1), radix)), value);
}

} // namespace
