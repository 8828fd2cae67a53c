/*
 * Tests TLangManager, which switches the program's texts between languages read from .ini files.
 * Variables are registered under keys of the form section.key. A call to SetCurrentLanguageIndex
 * loads the file through LanguageStorage, rewrites each registered variable, calls the listeners
 * in the order they were added, and then calls the window translator. The fixture writes an
 * English file and a partial Russian file into a fresh folder. It registers two of TTextOwner's
 * strings and its RefreshTexts listener, which translates an array by keys with the index
 * appended.
 */
#include "TLangManager.h"

#include "LangTestFolder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A window-like owner of translatable texts, as the main window will be.
struct TTextOwner {
    // These starting texts are what the manager restores when no language is chosen, so the tests
    // compare against them after switching to -1.
    std::string sNoCH341 = "未发现有编程器连接到电脑!";
    std::string sChipBlank = "芯片是空白的!";
    std::array<std::string, 2> sInsertMode{"覆盖", "插入"};
    // Records each listener call in order. RefreshTexts stores the current sNoCH341, which shows
    // whether the variables were translated before the listener ran.
    std::vector<std::string> Calls;
    TLangManager* Manager = nullptr;

    void RefreshTexts() {
        Calls.push_back(sNoCH341);
        // The array's elements are looked up as TFrmMain.sInsertMode0 and TFrmMain.sInsertMode1:
        // the key with the element index appended.
        Manager->TranslateTextArray(sInsertMode, "TFrmMain.sInsertMode");
    }
    void Other() { Calls.push_back("other"); }
};

class LangManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // '<BR>' in any letter case becomes a line break on lookup. The Multi entry ends with an
        // unclosed '<BR', which is kept as text.
        Folder.WriteLanguage("English.ini", "1033", "English",
                             "[TFrmMain]\n"
                             "sNoCH341=No programmer<BR>is connected\n"
                             "sChipBlank=The chip is blank!\n"
                             "sInsertMode0=Overwrite\n"
                             "sInsertMode1=Insert\n"
                             "Multi=a<br>b<Br>c<bR><BR\n");
        // Lacks sChipBlank and insert mode entry 1; an empty text counts as missing.
        Folder.WriteLanguage("Russian.ini", "1049", "Русский",
                             "[TFrmMain]\n"
                             "sNoCH341=Программатор не подключён\n"
                             "sChipBlank=\n"
                             "sInsertMode0=Замена\n");
        // Setting the path scans the folder. The tests below rely on index 0 being English (1033)
        // and index 1 being Russian.
        Manager.LanguageStorage().SetLanguagePath(Folder.Path());
        Owner.Manager = &Manager;
        Manager.RegisterTextVariable(Owner.sNoCH341, "TFrmMain.sNoCH341");
        Manager.RegisterTextVariable(Owner.sChipBlank, "TFrmMain.sChipBlank");
        // A listener is identified by both the member function given as the template argument and
        // the object, so one object can register several procedures.
        Manager.AddLanguageListener<&TTextOwner::RefreshTexts>(&Owner);
    }

    TLangTestFolder Folder;
    TLangManager Manager;
    TTextOwner Owner;
};

TEST_F(LangManagerTest, SwitchTranslatesRegisteredTextsThenCallsListeners) {
    ASSERT_EQ(Manager.CurrentLanguageIndex(), -1);
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(Manager.CurrentLanguageID(), 1033);
    EXPECT_EQ(Owner.sNoCH341, "No programmer\nis connected");
    EXPECT_EQ(Owner.sChipBlank, "The chip is blank!");
    // The listener saw the texts already translated.
    EXPECT_EQ(Owner.Calls, std::vector<std::string>{"No programmer\nis connected"});
    EXPECT_EQ(Owner.sInsertMode, (std::array<std::string, 2>{"Overwrite", "Insert"}));
}

TEST_F(LangManagerTest, KeysTheNextLanguageLacksKeepTheTextsOfTheLanguageBefore) {
    Manager.SetCurrentLanguageIndex(0);
    // Russian's sChipBlank is empty, which counts as missing, and Russian has no sInsertMode1, so
    // those keep the English texts from the previous switch.
    Manager.SetCurrentLanguageIndex(1);
    EXPECT_EQ(Owner.sNoCH341, "Программатор не подключён");
    EXPECT_EQ(Owner.sChipBlank, "The chip is blank!");
    EXPECT_EQ(Owner.sInsertMode, (std::array<std::string, 2>{"Замена", "Insert"}));
    // Choosing no language brings back the texts the variables had when they were registered.
    Manager.SetCurrentLanguageIndex(-1);
    EXPECT_EQ(Owner.sChipBlank, "芯片是空白的!");
    EXPECT_EQ(Owner.sNoCH341, "未发现有编程器连接到电脑!");
    EXPECT_EQ(Owner.sInsertMode[0], "覆盖") << "the listener translated the array back";
    // With no language current, every lookup gives an empty string.
    EXPECT_EQ(Manager.LookupText("TFrmMain.sNoCH341"), "");
}

TEST_F(LangManagerTest, ChoosingTheCurrentLanguageDoesNothing) {
    Manager.SetCurrentLanguageIndex(0);
    // Were it loaded again, the changed file would show.
    Folder.WriteLanguage("English.ini", "1033", "English", "[TFrmMain]\nsNoCH341=changed\n");
    Owner.sNoCH341 = "set by the program";
    // Choosing the current index again does not reload the file, rewrite variables or call
    // listeners, so the text the program set survives.
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(Owner.sNoCH341, "set by the program");
    EXPECT_EQ(Owner.Calls.size(), 1u);
    // Indexes outside the list mean "no language": from none to none is no change either.
    Manager.SetCurrentLanguageIndex(-1);
    const size_t calls = Owner.Calls.size();
    // -7, 2 and 1000 all fall outside the two-language list and so mean -1, which is already
    // current.
    for (int index : {-1, -7, 2, 1000})
        Manager.SetCurrentLanguageIndex(index);
    EXPECT_EQ(Owner.Calls.size(), calls);
    EXPECT_EQ(Manager.CurrentLanguageIndex(), -1);
}

TEST_F(LangManagerTest, LookupTurnsEveryBreakTagIntoALineBreak) {
    EXPECT_EQ(Manager.LookupText("TFrmMain.Multi"), "") << "no language is current yet";
    Manager.SetCurrentLanguageIndex(0);
    // Traced: a<br>b<Br>c<bR><BR becomes a\nb\nc\n<BR, because the last tag has no closing '>'.
    EXPECT_EQ(Manager.LookupText("TFrmMain.Multi"), "a\nb\nc\n<BR");
    EXPECT_EQ(Manager.LookupText("TFrmMain.multi"), "") << "keys are case-sensitive";
    EXPECT_EQ(Manager.LookupText("TFrmMain.Missing"), "");
}

TEST_F(LangManagerTest, ListenersAreAddedOnceAndCalledInOrder) {
    TTextOwner second;
    // Adding the same object and procedure twice is ignored, so RefreshTexts still runs once per
    // switch.
    Manager.AddLanguageListener<&TTextOwner::RefreshTexts>(&Owner); // already there
    Manager.AddLanguageListener<&TTextOwner::Other>(&Owner);        // another procedure, same object
    Manager.AddLanguageListener<&TTextOwner::Other>(&second);
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(Owner.Calls, (std::vector<std::string>{"No programmer\nis connected", "other"}));
    EXPECT_EQ(second.Calls, std::vector<std::string>{"other"});

    Manager.RemoveLanguageListener<&TTextOwner::RefreshTexts>(&Owner);
    Manager.RemoveLanguageListener<&TTextOwner::Other>(&second);
    Manager.SetCurrentLanguageIndex(1);
    // After the removals only Owner's Other remains, which adds one call to the two from the first
    // switch.
    EXPECT_EQ(Owner.Calls.back(), "other");
    EXPECT_EQ(Owner.Calls.size(), 3u);
    EXPECT_EQ(second.Calls.size(), 1u);
}

// A listener that removes another one during the switch: the removed one is not called.
struct TRemover {
    TLangManager* Manager;
    TTextOwner* Victim;
    // Run is registered before the victim's Other, so the removal takes effect before Other's turn
    // within the same switch.
    void Run() { Manager->RemoveLanguageListener<&TTextOwner::Other>(Victim); }
    void SwitchAgain() { Manager->SetCurrentLanguageIndex(0); }
};

TEST_F(LangManagerTest, ListenersMayChangeTheListButNotTheLanguage) {
    TTextOwner victim;
    TRemover remover{&Manager, &victim};
    Manager.AddLanguageListener<&TRemover::Run>(&remover);
    Manager.AddLanguageListener<&TTextOwner::Other>(&victim);
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_TRUE(victim.Calls.empty());

    Manager.AddLanguageListener<&TRemover::SwitchAgain>(&remover);
    // A listener that changes the language during a switch makes the outer switch throw
    // std::logic_error.
    EXPECT_THROW(Manager.SetCurrentLanguageIndex(1), std::logic_error);
    Manager.RemoveLanguageListener<&TRemover::SwitchAgain>(&remover);
    // The failed switch left the manager usable.
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(Owner.sNoCH341, "No programmer\nis connected");
}

TEST_F(LangManagerTest, UnregisteredVariablesAreLeftAlone) {
    std::string local = "默认";
    Manager.RegisterTextVariable(local, "TFrmMain.sChipBlank");
    // After the second registration the local variable appears once in RegisteredKeys, under the
    // key it was given last.
    Manager.RegisterTextVariable(local, "TFrmMain.sNoCH341"); // again: the key is replaced
    EXPECT_EQ(Manager.RegisteredKeys(),
              (std::vector<std::string>{"TFrmMain.sNoCH341", "TFrmMain.sChipBlank", "TFrmMain.sNoCH341"}));
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(local, "No programmer\nis connected");
    Manager.UnregisterTextVariable(local);
    Manager.SetCurrentLanguageIndex(1);
    // Once unregistered, the variable keeps its English text even though Russian has its own
    // sNoCH341.
    EXPECT_EQ(local, "No programmer\nis connected");
}

TEST_F(LangManagerTest, RescanLeavesNoLanguageCurrent) {
    Manager.SetCurrentLanguageIndex(1);
    // Setting the path again rescans the folder, which drops the current language. Choosing index
    // 1 afterwards is therefore a real switch and calls the listener a second time.
    Manager.LanguageStorage().SetLanguagePath(Folder.Path());
    EXPECT_EQ(Manager.CurrentLanguageIndex(), -1);
    EXPECT_EQ(Manager.LookupText("TFrmMain.sNoCH341"), "");
    Manager.SetCurrentLanguageIndex(1); // not "already current"
    EXPECT_EQ(Owner.Calls.size(), 2u);
}

TEST_F(LangManagerTest, FileGoneWhenChosenStillCountsAsCurrent) {
    // Removes the English file after the SetUp scan, so the scanned entry is still offered.
    std::filesystem::remove(Folder.Path() + "English.ini");
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(Manager.CurrentLanguageIndex(), 0);
    EXPECT_EQ(Manager.CurrentLanguageID(), 1033);
    // The file cannot be read, so the variable keeps its registered text, yet the index and ID
    // still change.
    EXPECT_EQ(Owner.sNoCH341, "未发现有编程器连接到电脑!");
    EXPECT_EQ(Owner.Calls.size(), 1u) << "the rest of the switch still runs";
}

TEST_F(LangManagerTest, SwitchEndsWithTheWindowTranslatorAndRecordsLookups) {
    std::vector<std::string> order;
    Manager.AddLanguageListener<&TTextOwner::Other>(&Owner);
    Manager.SetWindowTranslator([&](TLangManager& manager) {
        // Copies the listener record at the moment the translator runs, which shows that all
        // listeners had already been called.
        order = Owner.Calls;
        (void)manager.LookupText("TFrmMain.Caption");
    });
    Manager.StartRecordingLookups();
    Manager.SetCurrentLanguageIndex(0);
    EXPECT_EQ(order.back(), "other") << "windows are translated after the listeners";
    // The recording lists every key looked up during the switch, in lookup order: the registered
    // variables, then the listener's array keys, then the translator's key.
    EXPECT_EQ(Manager.StopRecordingLookups(),
              (std::vector<std::string>{"TFrmMain.sNoCH341", "TFrmMain.sChipBlank", "TFrmMain.sInsertMode0",
                                        "TFrmMain.sInsertMode1", "TFrmMain.Caption"}));
    // Stopping returns the recorded keys and clears them, so a second stop returns none.
    EXPECT_TRUE(Manager.StopRecordingLookups().empty());
}

TEST(ActiveLangManagerTest, IsTheFirstManagerAlive) {
    EXPECT_EQ(ActiveLangManager(), nullptr);
    {
        // ActiveLangManager returns the first manager still alive. A later manager does not
        // replace it, and it returns null again once the first is destroyed.
        TLangManager first;
        {
            TLangManager second;
            EXPECT_EQ(ActiveLangManager(), &first);
        }
        EXPECT_EQ(ActiveLangManager(), &first);
    }
    EXPECT_EQ(ActiveLangManager(), nullptr);
}

} // namespace
