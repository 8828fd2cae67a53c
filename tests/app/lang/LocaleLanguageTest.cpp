#include "LocaleLanguage.h"
#include "TLocaleEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleLanguageTest, TheFirstSetVariableOfLcAllLcMessagesLangNamesTheLocale) {
    struct TCase {
        const char* LcAll;
        const char* LcMessages;
        const char* Lang;
        const char* Expected;
    };
    const TCase cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", "ru_RU.UTF-8"},
        {nullptr, "de_DE.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"},
        {"en_GB.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8", "en_GB.UTF-8"},
        // An empty variable counts as unset.
        {"", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},
        {"", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        TLocaleEnvironment environment(c.LcAll, c.LcMessages, c.Lang);
        EXPECT_EQ(MessagesLocale(), c.Expected)
            << (c.LcAll ? c.LcAll : "-") << " " << (c.LcMessages ? c.LcMessages : "-") << " "
            << (c.Lang ? c.Lang : "-");
    }
}

TLanguageItem Item(int LanguageID) {
    TLanguageItem item;
    item.LanguageID = LanguageID;
    return item;
}

TEST(LocaleLanguageTest, TheLocaleTakesTheFileOfItsCountryElseOfItsLanguage) {
    const std::vector<TLanguageItem> shipped{Item(1033), Item(1049)};
    // Brazilian before European Portuguese, British English after American: the country decides
    // wherever its file stands in the list.
    const std::vector<TLanguageItem> regional{Item(1033), Item(0x0809), Item(0x0416), Item(0x0816)};
    struct TCase {
        const char* Locale;
        const std::vector<TLanguageItem>* Languages;
        int Expected;
    };
    const TCase cases[] = {
        {"ru_RU.UTF-8", &shipped, 1049},
        {"ru_UA.UTF-8", &shipped, 1049},
        {"ru", &shipped, 1049},
        {"en_US.UTF-8", &shipped, 1033},
        {"en_GB.ISO-8859-1", &shipped, 1033},
        {"en_IE@euro", &shipped, 1033},
        {"de_DE.UTF-8", &shipped, 0},
        {"zh_CN.UTF-8", &shipped, 0}, // Chinese is built in: no file for it
        {"C", &shipped, 0},
        {"C.UTF-8", &shipped, 0},
        {"POSIX", &shipped, 0},
        {"", &shipped, 0},
        {"_RU", &shipped, 0},
        {"en_GB.UTF-8", &regional, 0x0809},
        {"en_US.UTF-8", &regional, 1033},
        {"en_AU.UTF-8", &regional, 1033},
        {"pt_PT.UTF-8", &regional, 0x0816},
        {"pt_BR.UTF-8", &regional, 0x0416},
        {"pt", &regional, 0x0416},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleLanguageID(c.Locale, *c.Languages), c.Expected) << c.Locale;
}

TEST(LocaleLanguageTest, AFileWithALanguageTheSystemDoesNotKnowIsPassedOver) {
    // 0x7FFF is no language; 1 is a language identifier only by its number.
    EXPECT_EQ(LocaleLanguageID("en_US.UTF-8", {Item(0x7FFF), Item(1), Item(1033)}), 1033);
    EXPECT_EQ(LocaleLanguageID("en_US.UTF-8", {Item(0x7FFF)}), 0);
}

} // namespace
