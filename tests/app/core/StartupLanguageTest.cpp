#include "StartupLanguage.h"
#include "TIniFile.h"
#include "TIniLangFileStorage.h"

#include "../lang/LangTestFolder.h"
#include "../lang/TLocaleEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupLanguageTest, ConfigIniWinsOverTheLocaleWhichWinsOverChinese) {
    TLangTestFolder folder;
    folder.Write("English.ini", "[!Global]\n!LanguageID=1033\n!LanguageName=English\n");
    folder.Write("Russian.ini", "[!Global]\n!LanguageID=1049\n!LanguageName=Russian\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    ASSERT_EQ(storage.Languages().size(), 2u);

    struct TCase {
        const char* Config;
        const char* Lang;
        int Expected;
    };
    const TCase cases[] = {
        {"[Config]\nLanguage=1033\n", "ru_RU.UTF-8", 1033},
        // A language without a file stays what Config.ini says: the program then shows Chinese.
        {"[Config]\nLanguage=1031\n", "ru_RU.UTF-8", 1031},
        {"[Config]\nLanguage=2052\n", "ru_RU.UTF-8", 2052},
        {"[Config]\nDriverDLL=CH341SIM.DLL\n", "ru_RU.UTF-8", 1049},
        {"[Config]\nLanguage=\n", "en_GB.UTF-8", 1033},
        {"", "ru_RU.UTF-8", 1049},
        {"", "de_DE.UTF-8", 2052},
        {"", "C.UTF-8", 2052},
        {"", nullptr, 2052},
        // A language key in another section is not the program's.
        {"[OperOption]\nLanguage=1033\n", "ru_RU.UTF-8", 1049},
    };
    for (const auto& c : cases) {
        folder.Write("Config.ini", c.Config);
        TLocaleEnvironment environment(nullptr, nullptr, c.Lang);
        EXPECT_EQ(StartupLanguageID(TIniFile(folder.Path() + "Config.ini"), storage), c.Expected)
            << c.Config << " with LANG=" << (c.Lang ? c.Lang : "(unset)");
    }
}

} // namespace
