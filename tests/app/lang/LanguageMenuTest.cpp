#include "ConfigKeys.h"
#include "FormTranslation.h"
#include "TIniFile.h"
#include "TLangManager.h"
#include "TLanguageMenu.h"

#include "LangTestFolder.h"
#include "LangTestWindows.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// What the main window does with languages: the manager, the menu and the remembered identifier in
// Config.ini, read at start-up and written at shut-down.
struct TLanguageSession {
    TLangManager Manager;
    TTestMainWindow Main;
    QMenu* mlanguages = nullptr;
    std::unique_ptr<TLanguageMenu> Menu;
    std::string ConfigPath;
    int Refreshes = 0;

    void RefreshTexts() { ++Refreshes; }

    TLanguageSession(const std::string& LanguagePath, std::string Config) : ConfigPath(std::move(Config)) {
        InstallQtTranslation(Manager);
        const int remembered =
            TIniFile(ConfigPath)
                .ReadInteger(ConfigKeys::Config, ConfigKeys::Language, ConfigKeys::LanguageDefault);
        Manager.LanguageStorage().SetLanguagePath(LanguagePath);
        Manager.AddLanguageListener<&TLanguageSession::RefreshTexts>(this);
        mlanguages = Main.Window->menuBar()->addMenu("语言(Languages)(&L)");
        mlanguages->setObjectName("mlanguages");
        Menu = std::make_unique<TLanguageMenu>(Manager, *mlanguages);
        Menu->Build(remembered);
    }
    ~TLanguageSession() {
        Manager.RemoveLanguageListener<&TLanguageSession::RefreshTexts>(this);
        TIniFile(ConfigPath)
            .WriteInteger(ConfigKeys::Config, ConfigKeys::Language, Menu->RememberedLanguageID());
    }

    [[nodiscard]] std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (QAction* item : Menu->Items())
            captions.push_back(item->text().toStdString());
        return captions;
    }
    [[nodiscard]] int Checked() const {
        const auto items = Menu->Items();
        int checked = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(items[i]->isCheckable());
            if (items[i]->isChecked()) {
                EXPECT_EQ(checked, -1) << "two items checked";
                checked = static_cast<int>(i);
            }
        }
        return checked;
    }
};

class LanguageMenuTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }

    std::string LanguagesPath() const { return Folder.Path() + "Languages/"; }
    std::string ConfigPath() const { return Folder.Path() + "Config.ini"; }

    TLangTestFolder Folder;
};

TEST_F(LanguageMenuTest, EmptyOrMissingFolderLeavesTheBuiltInInterface) {
    for (bool create : {false, true}) {
        if (create)
            std::filesystem::create_directory(LanguagesPath());
        TLanguageSession session(LanguagesPath(), ConfigPath());
        EXPECT_TRUE(session.Menu->Items().empty());
        // The built-in language is always there, and chosen.
        ASSERT_EQ(session.mlanguages->actions().size(), 1);
        EXPECT_EQ(session.mlanguages->actions()[0], session.Menu->BuiltInItem());
        EXPECT_EQ(session.Menu->BuiltInItem()->text(), QString::fromUtf8("中文 (Chinese)"));
        EXPECT_TRUE(session.Menu->BuiltInItem()->isChecked());
        EXPECT_EQ(session.Manager.CurrentLanguageIndex(), -1);
        EXPECT_EQ(session.Main.mOpen->text(), "打开(&O)");
        EXPECT_EQ(session.Refreshes, 0);
    }
    // The remembered identifier is written back as it was read.
    EXPECT_EQ(TIniFile(ConfigPath()).ReadInteger("Config", "Language", 0), 2052);
}

TEST_F(LanguageMenuTest, ListsValidFilesUnderTheirNames) {
    std::filesystem::create_directory(LanguagesPath());
    const TLangTestFolder& f = Folder;
    f.Write("Languages/English.ini", "[!Global]\n!LanguageID=1033\n!LanguageName=English\n");
    f.Write("Languages/Nameless.ini", "[!Global]\n!LanguageID=1049\n");
    f.Write("Languages/Zero.ini", "[!Global]\n!LanguageID=0\n!LanguageName=Zero\n");
    f.Write("Languages/Word.ini", "[!Global]\n!LanguageID=English\n!LanguageName=Word\n");
    f.Write("Languages/Unknown.ini", "[!Global]\n!LanguageID=12345\n!LanguageName=Unknown\n");
    TLanguageSession session(LanguagesPath(), ConfigPath());
    EXPECT_EQ(session.Captions(), (std::vector<std::string>{"English", ""}));
    EXPECT_EQ(session.Checked(), -1) << "no file carries the default 2052";
}

TEST_F(LanguageMenuTest, ChoiceIsRememberedAcrossARestart) {
    std::filesystem::create_directory(LanguagesPath());
    Folder.Write("Languages/English.ini",
                 "[!Global]\n!LanguageID=1033\n!LanguageName=English\n[TFrmMain]\nmOpen.Caption=&Open\n");
    Folder.Write("Languages/Russian.ini",
                 "[!Global]\n!LanguageID=1049\n!LanguageName=Русский\n[TFrmMain]\nmOpen.Caption=&Открыть\n");
    {
        TLanguageSession session(LanguagesPath(), ConfigPath());
        ASSERT_EQ(session.Captions(), (std::vector<std::string>{"English", "Русский"}));
        session.Menu->Items()[0]->trigger();
        EXPECT_EQ(session.Checked(), 0);
        EXPECT_EQ(session.Main.mOpen->text(), "&Open");
        EXPECT_EQ(session.Menu->RememberedLanguageID(), 1033);
        EXPECT_EQ(session.Refreshes, 1);
    }
    EXPECT_EQ(TIniFile(ConfigPath()).ReadInteger("Config", "Language", 0), 1033);
    {
        TLanguageSession session(LanguagesPath(), ConfigPath());
        EXPECT_EQ(session.Checked(), 0);
        EXPECT_EQ(session.Manager.CurrentLanguageID(), 1033);
        EXPECT_EQ(session.Main.mOpen->text(), "&Open");
        session.Menu->Items()[1]->trigger();
        EXPECT_EQ(session.Checked(), 1);
        EXPECT_EQ(session.Main.mOpen->text(), "&Открыть");
    }
    EXPECT_EQ(TIniFile(ConfigPath()).ReadInteger("Config", "Language", 0), 1049);
}

TEST_F(LanguageMenuTest, ChoosingTheCurrentLanguageAgainDoesNothing) {
    std::filesystem::create_directory(LanguagesPath());
    Folder.Write("Languages/English.ini",
                 "[!Global]\n!LanguageID=1033\n!LanguageName=English\n[TFrmMain]\nmOpen.Caption=&Open\n");
    TIniFile(ConfigPath()).WriteInteger("Config", "Language", 1033);
    TLanguageSession session(LanguagesPath(), ConfigPath());
    ASSERT_EQ(session.Refreshes, 1);
    session.Main.mOpen->setText("changed by the program");
    session.Menu->Items()[0]->trigger();
    EXPECT_EQ(session.Refreshes, 1);
    EXPECT_EQ(session.Main.mOpen->text(), "changed by the program");
    EXPECT_EQ(session.Checked(), 0) << "a radio item stays checked when clicked again";
}

TEST_F(LanguageMenuTest, TheBuiltInItemBringsEveryBuiltInTextBack) {
    std::filesystem::create_directory(LanguagesPath());
    Folder.Write("Languages/English.ini", "[!Global]\n!LanguageID=1033\n!LanguageName=English\n[TFrmMain]\n"
                                          "mOpen.Caption=&Open\nsText=Text\nsList0=Zero\nsList1=One\n");
    Folder.Write("Languages/Russian.ini",
                 "[!Global]\n!LanguageID=1049\n!LanguageName=Русский\n[TFrmMain]\nmOpen.Caption=&Открыть\n");
    TIniFile(ConfigPath()).WriteInteger("Config", "Language", 1033);
    std::string text = "文本";
    std::array<std::string, 2> list{"零", "一"};
    {
        TLanguageSession session(LanguagesPath(), ConfigPath());
        // Registered with its built-in text; the list is translated as a listener does it.
        session.Manager.RegisterTextVariable(text, "TFrmMain.sText");
        session.Manager.TranslateTextArray(list, "TFrmMain.sList");
        ASSERT_EQ(session.Manager.CurrentLanguageID(), 1033);
        session.Menu->Items()[1]->trigger(); // Russian lacks sText and the list: they stay English
        EXPECT_EQ(session.Main.mOpen->text(), "&Открыть");
        session.Menu->Items()[0]->trigger();
        EXPECT_EQ(text, "Text");
        session.Manager.TranslateTextArray(list, "TFrmMain.sList");
        EXPECT_EQ(list[1], "One");

        session.Menu->BuiltInItem()->trigger();
        session.Manager.TranslateTextArray(list, "TFrmMain.sList");
        EXPECT_EQ(session.Checked(), -1);
        EXPECT_TRUE(session.Menu->BuiltInItem()->isChecked());
        EXPECT_EQ(session.Manager.CurrentLanguageIndex(), -1);
        EXPECT_EQ(session.Main.mOpen->text(), "打开(&O)");
        EXPECT_EQ(text, "文本");
        EXPECT_EQ(list, (std::array<std::string, 2>{"零", "一"}));
        EXPECT_EQ(session.Menu->RememberedLanguageID(), 2052);
        session.Manager.UnregisterTextVariable(text);
    }
    EXPECT_EQ(TIniFile(ConfigPath()).ReadInteger("Config", "Language", 0), 2052);
}

TEST_F(LanguageMenuTest, RebuildingReplacesTheItems) {
    std::filesystem::create_directory(LanguagesPath());
    Folder.Write("Languages/English.ini", "[!Global]\n!LanguageID=1033\n!LanguageName=English\n");
    TLanguageSession session(LanguagesPath(), ConfigPath());
    Folder.Write("Languages/Russian.ini", "[!Global]\n!LanguageID=1049\n!LanguageName=Russian\n");
    session.Manager.LanguageStorage().ScanLanguages();
    session.Menu->Build(1049);
    EXPECT_EQ(session.Captions(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(session.mlanguages->actions().size(), 3);
    EXPECT_EQ(session.Checked(), 1);
    EXPECT_EQ(session.Manager.CurrentLanguageID(), 1049);
    session.Menu->LanguageMenuClick(nullptr);
    EXPECT_EQ(session.Manager.CurrentLanguageID(), 1049);
}

} // namespace
