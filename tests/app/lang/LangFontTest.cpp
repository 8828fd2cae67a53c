/*
 * Checks how TLangFont::Apply reads a font description of up to six separated fields into a font
 * that starts as SimSun, size 9, italic. Each case pairs a text with Apply's expected return value
 * and the expected font. With builds that expected font by running one lambda's changes on the
 * same starting font, so a case lists only the fields that differ. The test compares both the
 * return value and the whole font after the call.
 */
#include "TLangFont.h"

#include <gtest/gtest.h>

namespace {

// Every case starts from this font, so an attribute a case leaves untouched must still have these
// values afterwards. The italic style is what lets the empty-style cases show that an empty style
// field clears the style.
TLangFont Start() {
    TLangFont font;
    font.Name = "SimSun";
    font.Size = 9;
    font.Style = TLangFont::Italic;
    return font;
}

struct TFontCase {
    const char* Text;
    bool Complete;
    TLangFont Expected;
};

// Takes a plain function pointer; the captureless lambdas in the cases convert to it implicitly.
TLangFont With(void (*Change)(TLangFont&)) {
    TLangFont font = Start();
    Change(font);
    return font;
}

class LangFontTest : public ::testing::TestWithParam<TFontCase> {};

TEST_P(LangFontTest, AppliesTheFieldsItCanRead) {
    TLangFont font = Start();
    // Apply returns whether every field present was read. In the false cases the fields before the
    // failing one are still applied.
    EXPECT_EQ(font.Apply(GetParam().Text), GetParam().Complete);
    EXPECT_EQ(font, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    FontTexts, LangFontTest,
    ::testing::Values(TFontCase{"Arial", true, With([](TLangFont& f) { f.Name = "Arial"; })},
                      TFontCase{" Arial ; 12 , bu ; 2 ; clRed ; GB2312_CHARSET", true, With([](TLangFont& f) {
                                    // Traced: ' Arial ' trims to Arial and '12' is the size. 'bu'
                                    // sets Bold and Underline and drops the starting Italic. 2 is
                                    // the pitch, clRed reads as 0x0000FF and GB2312_CHARSET as
                                    // 134. Both ';' and ',' separate fields.
                                    f.Name = "Arial";
                                    f.Size = 12;
                                    f.Style = TLangFont::Bold | TLangFont::Underline;
                                    f.Pitch = 2;
                                    f.Color = 0x0000FF;
                                    f.Charset = 134;
                                })},
                      // Empty fields keep their attribute, except the style, which an empty field clears.
                      TFontCase{",,", true, With([](TLangFont& f) { f.Style = 0u; })},
                      TFontCase{",,ISBU", true, With([](TLangFont& f) {
                                    f.Style = TLangFont::Bold | TLangFont::Italic | TLangFont::Underline |
                                              TLangFont::StrikeOut;
                                })},
                      TFontCase{"", true, Start()}, TFontCase{",,i,,$FF00,0", true, With([](TLangFont& f) {
                                                                  // A '$' prefix reads the colour as hexadecimal. The
                                                                  // style field 'i' sets the italic style the start
                                                                  // already had, so only the colour and charset
                                                                  // change.
                                                                  f.Color = 0xFF00;
                                                                  f.Charset = 0;
                                                              })},
                      TFontCase{",,,,clwindowtext,default_charset", true, With([](TLangFont& f) {
                                    // Named constants match whatever their letter case. The style
                                    // field is empty here, so the style is cleared while the empty
                                    // pitch field keeps the pitch.
                                    f.Style = 0u;
                                    f.Color = 0x80000008;
                                    f.Charset = 1;
                                })},
                      // Parsing stops at the first field it cannot read, keeping what came before.
                      TFontCase{"Arial,big,B", false, With([](TLangFont& f) { f.Name = "Arial"; })},
                      TFontCase{"Arial,0", false, With([](TLangFont& f) { f.Name = "Arial"; })},
                      TFontCase{"Arial,99999999999999", false, With([](TLangFont& f) { f.Name = "Arial"; })},
                      TFontCase{"Arial,10,BX,1", false, With([](TLangFont& f) {
                                    // 'BX' fails on its unknown letter, so the style stays italic
                                    // and the trailing pitch 1 is never read. The size 10 read
                                    // before it stays.
                                    f.Name = "Arial";
                                    f.Size = 10;
                                })},
                      TFontCase{",,,3", false, With([](TLangFont& f) { f.Style = 0u; })},
                      TFontCase{",,,,clNoSuchColour,1", false, With([](TLangFont& f) { f.Style = 0u; })},
                      TFontCase{",,,,,256", false, With([](TLangFont& f) { f.Style = 0u; })},
                      // Six fields at most: what follows the sixth separator is not read.
                      TFontCase{"A,1,,,,0,garbage", true, With([](TLangFont& f) {
                                    // The seventh field is ignored and Apply still reports
                                    // success. The sixth field, 0, sets the charset.
                                    f.Name = "A";
                                    f.Size = 1;
                                    f.Style = 0u;
                                    f.Charset = 0;
                                })}));

} // namespace
