/*
 * Checks how a TLangManager's language files translate live Qt windows: each INI section is named
 * after a form's class name, and each key is a component's object name followed by a property such
 * as Caption, Hint, Items.Text or !Font. The fixture writes files into a TLangTestFolder, points
 * the manager's storage at it and picks a language, and InstallQtTranslation lets that choice
 * reach windows already open, while TranslateFormTexts translates one window on demand.
 * CollectFormKeys lists the keys a window offers, and TTranslatableProperties accepts extra rules.
 * The cases cover exact spelling, item lists split at <BR>, grid titles, skipped components, fonts
 * and very large values.
 */
#include "FormTranslation.h"
#include "TLangManager.h"
#include "TranslatableProperties.h"

#include "LangTestFolder.h"
#include "LangTestWindows.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class FormTranslationTest : public ::testing::Test {
protected:
    // InstallQtTranslation is what lets the one-argument TranslateFormTexts find a manager:
    // without it ActiveLangManager() is null, as the test without this fixture checks.
    void SetUp() override {
        EnsureQtApplication();
        InstallQtTranslation(Manager);
    }

    // Writes English.ini (1033) with Body and makes it current.
    void UseEnglish(const std::string& Body) {
        // Index 0 is English.ini only while the folder holds no other language file, which holds
        // in every test that calls this.
        Folder.WriteLanguage("English.ini", "1033", "English", Body);
        Manager.LanguageStorage().SetLanguagePath(Folder.Path());
        Manager.SetCurrentLanguageIndex(0);
    }

    // Folder is declared first, so Manager is destroyed before the folder holding the files it
    // reads.
    TLangTestFolder Folder;
    TLangManager Manager;
};

TEST_F(FormTranslationTest, MenuItemFollowsItsClassSectionOnlyWhenSpelledExactly) {
    // The three files differ only in spelling: exact, the section in lower case, the key in upper
    // case.
    Folder.WriteLanguage("English.ini", "1033", "English", "[TFrmMain]\nmOpen.Caption=&Open\n");
    Folder.WriteLanguage("Lower.ini", "1049", "Lower", "[tfrmmain]\nmOpen.Caption=&Open\n");
    Folder.WriteLanguage("Upper.ini", "1031", "Upper", "[TFrmMain]\nMOPEN.CAPTION=&Open\n");
    Manager.LanguageStorage().SetLanguagePath(Folder.Path());
    struct {
        const char* File;
        const char* Expected;
    } cases[] = {{"English", "&Open"}, {"Lower", "打开(&O)"}, {"Upper", "打开(&O)"}};
    for (const auto& c : cases) {
        // A fresh window for each case, so text set by the previous case cannot carry over.
        TTestMainWindow main;
        // Reset to -1 before each pick, so each case starts from no chosen language.
        Manager.SetCurrentLanguageIndex(-1);
        const auto& languages = Manager.LanguageStorage().Languages();
        // Languages are found by file name, so nothing depends on the order in which the storage
        // lists them.
        const auto it = std::find_if(languages.begin(), languages.end(),
                                     [&](const TLanguageItem& l) { return l.LanguageFileName == c.File; });
        ASSERT_NE(it, languages.end());
        Manager.SetCurrentLanguageIndex(static_cast<int>(it - languages.begin()));
        EXPECT_EQ(main.mOpen->text(), QString::fromUtf8(c.Expected)) << c.File;
        // The tool button shows the action, so it follows it rather than a key of its own.
        EXPECT_EQ(main.BtnOpen->text(), main.mOpen->iconText()) << c.File;
    }
}

TEST_F(FormTranslationTest, WindowTextsByComponent) {
    TTestMainWindow main;
    UseEnglish("[TFrmMain]\n"
               "Caption=Vellcrest programmer\n"
               "mFile.Caption=&File\n"
               "mOpen.Hint=Open a file\n"
               "LblChip.Caption=Chip:\n"
               "LblChip.Hint=Choose<BR>a chip\n"
               "MainToolbar.Caption=Tools\n"
               "Unknown.Caption=nothing has this name\n");
    // Caption with no component sets the window title; Unknown.Caption matches no component and is
    // ignored.
    EXPECT_EQ(main.Window->windowTitle(), "Vellcrest programmer");
    EXPECT_EQ(main.mFile->title(), "&File");
    EXPECT_EQ(main.mFile->menuAction()->text(), "&File");
    // One Hint becomes both the tool tip and the status tip, and <BR> in it becomes a line break.
    EXPECT_EQ(main.mOpen->toolTip(), "Open a file");
    EXPECT_EQ(main.mOpen->statusTip(), "Open a file");
    EXPECT_EQ(main.mOpen->text(), "打开(&O)") << "no key, no change";
    EXPECT_EQ(main.LblChip->text(), "Chip:");
    EXPECT_EQ(main.LblChip->toolTip(), "Choose\na chip");
    // A toolbar's Caption is its window title.
    EXPECT_EQ(main.Window->findChild<QToolBar*>("MainToolbar")->windowTitle(), "Tools");
    // The tool button shows mOpen: its texts are the action's and have no keys of their own.
    for (const auto& key : CollectFormKeys(*main.Window))
        EXPECT_EQ(key.Key.find("BtnOpen"), std::string::npos) << key.Key;
}

TEST_F(FormTranslationTest, CheckListTakesTheLinesOfItemsText) {
    TTestOptionsWindow options;
    // <br> in lower case splits lines as well as <BR> does; two lines give two items.
    UseEnglish("[TFrmOperOption]\nCL.Items.Text=Erase<br>Verify\n");
    ASSERT_EQ(options.CL->count(), 2);
    EXPECT_EQ(options.CL->item(0)->text(), "Erase");
    EXPECT_EQ(options.CL->item(1)->text(), "Verify");
    EXPECT_TRUE(options.CL->item(1)->flags() & Qt::ItemIsUserCheckable) << "still a check list";
}

TEST_F(FormTranslationTest, SameNumberOfLinesRenamesEntriesAndKeepsTheirState) {
    TTestOptionsWindow options;
    auto* combo = new QComboBox(options.Window.get());
    combo->setObjectName("cbMode");
    combo->addItem("一", 11);
    combo->addItem("二", 22);
    combo->setCurrentIndex(1);
    int changed = 0;
    QObject::connect(combo, &QComboBox::currentIndexChanged, [&] { ++changed; });
    UseEnglish("[TFrmOperOption]\n"
               "CL.Items.Text=Erase<br>Blank check<br>Program<br>Verify<br>\n"
               "cbMode.Items.Text=One<BR>Two\n");
    // Four lines and a trailing <br> still give four items, since the trailing break adds no empty
    // line. With as many lines as entries only the texts change: check state, current index and
    // item data stay, and no change signal fires.
    ASSERT_EQ(options.CL->count(), 4);
    EXPECT_EQ(options.CL->item(3)->text(), "Verify");
    EXPECT_EQ(options.CL->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(combo->itemText(0), "One");
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->itemData(1).toInt(), 22);
    EXPECT_EQ(changed, 0) << "renaming entries is not a choice";
}

TEST_F(FormTranslationTest, GridColumnTitlesByIndex) {
    QWidget window;
    SetFormClassName(window, "TFrmChipSel");
    auto* grid = new QTableWidget(0, 3, &window);
    grid->setObjectName("DBGrid");
    grid->setHorizontalHeaderLabels({"型号", "厂商", "容量"});
    auto* view = new QTableView(&window);
    view->setObjectName("View");
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"甲", "乙"});
    view->setModel(&model);
    UseEnglish("[TFrmChipSel]\n"
               "DBGrid.Columns.Item0.Title.Caption=Name\n"
               "DBGrid.Columns.Item2.Title.Caption=Size\n"
               "DBGrid.Columns.Item3.Title.Caption=no such column\n"
               "View.Columns.Item1.Title.Caption=Second\n");
    // Columns are addressed by index as Columns.ItemN: Item0 and Item2 rename, Item3 is past the
    // last column and adds nothing, and column 1 keeps its title. For a QTableView the header text
    // is set on its model.
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "厂商");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Size");
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "甲");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Second");
}

TEST_F(FormTranslationTest, Tag2001LeavesAComponentAndEverythingInsideAlone) {
    QWidget window;
    SetFormClassName(window, "TFrmFind");
    auto* group = new QGroupBox("组", &window);
    group->setObjectName("GB1");
    auto* inner = new QLabel("内", group);
    inner->setObjectName("LblInner");
    auto* other = new QLabel("外", &window);
    other->setObjectName("LblOther");
    // NoTranslateTag on the group skips both it and its child label, while the label outside it is
    // still translated.
    SetComponentTag(*group, NoTranslateTag);
    UseEnglish("[TFrmFind]\nGB1.Caption=Group\nLblInner.Caption=Inner\nLblOther.Caption=Other\n");
    EXPECT_EQ(group->title(), "组");
    EXPECT_EQ(inner->text(), "内");
    EXPECT_EQ(other->text(), "Other");
    // Any other tag is no reason to skip.
    SetComponentTag(*group, 2000);
    TranslateFormTexts(Manager, window);
    EXPECT_EQ(group->title(), "Group");
    EXPECT_EQ(inner->text(), "Inner");
}

TEST_F(FormTranslationTest, MoreWidgetKinds) {
    QWidget window;
    SetFormClassName(window, "TFrmFill");
    auto* edit = new QLineEdit("00", &window);
    edit->setObjectName("EdtValue");
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName("PageControl");
    auto* page = new QWidget;
    page->setObjectName("tsGeneral");
    tabs->addTab(page, "常规");
    auto* unnamed = new QLabel("无名", &window);
    auto* internal = new QLabel("内部", &window);
    internal->setObjectName("qt_internal");
    UseEnglish("[TFrmFill]\n"
               "EdtValue.Text=FF\n"
               "tsGeneral.Caption=General\n"
               ".Caption=unnamed\n"
               "qt_internal.Caption=internal\n");
    // A QLineEdit takes Text, and a tab page's Caption renames its tab in the QTabWidget. The
    // label with no object name and the one named qt_internal are not matched, even by keys
    // spelled for them.
    EXPECT_EQ(edit->text(), "FF");
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(unnamed->text(), "无名");
    EXPECT_EQ(internal->text(), "内部");
}

TEST_F(FormTranslationTest, AWindowInsideAWindowIsTranslatedUnderItsOwnName) {
    TTestMainWindow main;
    QDialog* dialog = new QDialog(main.Window.get());
    // The dialog has a form class name of its own, so its label is looked up under [TFrmFind]
    // rather than the parent's [TFrmMain], and its title comes from that section's bare Caption.
    SetFormClassName(*dialog, "TFrmFind");
    auto* label = new QLabel("查找", dialog);
    label->setObjectName("LblFind");
    UseEnglish(
        "[TFrmMain]\nLblFind.Caption=wrong key\n[TFrmFind]\nLblFind.Caption=Find\nCaption=Find text\n");
    EXPECT_EQ(label->text(), "Find");
    EXPECT_EQ(dialog->windowTitle(), "Find text");
    // The parent's keys leave out everything inside the inner window.
    const auto keys = CollectFormKeys(*main.Window);
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(),
                             [](const TFormKey& k) { return k.Key.find("LblFind") != std::string::npos; }));
}

TEST_F(FormTranslationTest, WindowsCreatedAfterASwitchTranslateThemselves) {
    UseEnglish("[TFrmMain]\nmOpen.Caption=&Open\n");
    // The window is made after the language switch, so it keeps its original text until it is
    // translated on its own.
    TTestMainWindow main;
    EXPECT_EQ(main.mOpen->text(), "打开(&O)");
    TranslateFormTexts(*main.Window); // through ActiveLangManager()
    EXPECT_EQ(main.mOpen->text(), "&Open");
}

TEST(FormTranslationWithoutManagerTest, DoesNothing) {
    // A plain TEST, so no fixture installs a manager.
    EnsureQtApplication();
    ASSERT_EQ(ActiveLangManager(), nullptr);
    TTestMainWindow main;
    TranslateFormTexts(*main.Window);
    EXPECT_EQ(main.mOpen->text(), "打开(&O)");
}

TEST_F(FormTranslationTest, SecondLanguageLackingAKeyKeepsTheFirstLanguagesText) {
    TTestMainWindow main;
    Folder.WriteLanguage("A.ini", "1033", "English",
                         "[TFrmMain]\nmOpen.Caption=&Open\nmFile.Caption=&File\n");
    // B sets mOpen.Caption to an empty value, which counts as no text: after switching from A to
    // B, mFile takes B's title and mOpen keeps A's &Open.
    Folder.WriteLanguage("B.ini", "1049", "Russian", "[TFrmMain]\nmFile.Caption=&Файл\nmOpen.Caption=\n");
    Manager.LanguageStorage().SetLanguagePath(Folder.Path());
    Manager.SetCurrentLanguageIndex(0);
    Manager.SetCurrentLanguageIndex(1);
    EXPECT_EQ(main.mFile->title(), "&Файл");
    EXPECT_EQ(main.mOpen->text(), "&Open");
}

TEST_F(FormTranslationTest, FontsOfTheLanguageAndOfSingleWidgets) {
    TTestMainWindow main;
    QFont own("Serif", 20);
    main.LblChip->setFont(own);
    auto* plain = new QLabel("普通", main.Window->centralWidget());
    plain->setObjectName("LblPlain");
    // !TranslationDefaultFont in [!Global] sets the window's font as family,size. A !Font key
    // holds comma-separated fields: LblChip's empty first field keeps the family, 14 is the size,
    // B means bold and clRed is the text colour.
    UseEnglish("[!Global]\n"
               "!TranslationDefaultFont=DejaVu Sans,11\n"
               "[TFrmMain]\n"
               "LblChip.!Font=,14,B,,clRed\n"
               "LblPlain.!Font=,30\n");
    EXPECT_EQ(main.Window->font().family(), "DejaVu Sans");
    EXPECT_EQ(main.Window->font().pointSize(), 11);
    // A widget with a font of its own takes its parent's font, then the fields of its key.
    EXPECT_EQ(main.LblChip->font().family(), main.LblChip->parentWidget()->font().family());
    EXPECT_EQ(main.LblChip->font().pointSize(), 14);
    EXPECT_TRUE(main.LblChip->font().bold());
    EXPECT_EQ(main.LblChip->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // One that takes its parent's font has no font key.
    EXPECT_EQ(plain->font().pointSize(), 11);
}

TEST_F(FormTranslationTest, CollectsEveryKeyWithItsPresentText) {
    QWidget window;
    SetFormClassName(window, "TFrmFind");
    window.setWindowTitle("查找");
    auto* label = new QLabel("文本", &window);
    label->setObjectName("LblText");
    auto* list = new QListWidget(&window);
    list->setObjectName("LstMode");
    list->addItems({"文本", "十六进制"});
    list->setFont(QFont("Serif", 12));
    auto* action = new QAction("查找", &window);
    action->setObjectName("actFind");
    // Keys come for the form first, then for each child in the order made here, as
    // TFrmFind.Name.Property with the present text. A !Font key appears for the form and for
    // LstMode, which has a font of its own, but not for LblText; list items are joined with
    // newlines, and the action has only Caption and Hint.
    const auto keys = CollectFormKeys(window);
    std::vector<std::pair<std::string, QString>> got;
    for (const auto& key : keys)
        got.emplace_back(key.Key + (key.IsFont ? " (font)" : ""), key.Text);
    const std::vector<std::pair<std::string, QString>> expected = {
        {"TFrmFind.Caption", "查找"},         {"TFrmFind.Hint", ""},
        {"TFrmFind.!Font (font)", ""},        {"TFrmFind.LblText.Caption", "文本"},
        {"TFrmFind.LblText.Hint", ""},        {"TFrmFind.LstMode.Items.Text", "文本\n十六进制"},
        {"TFrmFind.LstMode.Hint", ""},        {"TFrmFind.LstMode.!Font (font)", ""},
        {"TFrmFind.actFind.Caption", "查找"}, {"TFrmFind.actFind.Hint", ""},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(FormTranslationTest, ExtraRulesExtendTheRegistry) {
    QWidget window;
    SetFormClassName(window, "TFrmAbout");
    auto* label = new QLabel("版本", &window);
    label->setObjectName("LblVersion");
    // The registered rule adds a Prefix key for the LblVersion label only, reading and writing its
    // prefix property.
    TTranslatableProperties::Instance().Register(
        [](QObject& Object, bool, std::vector<TTranslatableText>& Texts) {
            if (auto* l = qobject_cast<QLabel*>(&Object); l && l->objectName() == "LblVersion")
                Texts.push_back({"Prefix", l->property("prefix").toString(),
                                 [l](const QString& v) { l->setProperty("prefix", v); }});
        });
    UseEnglish("[TFrmAbout]\nLblVersion.Prefix=Version \n");
    // The value's trailing space is trimmed when the file is read, so the property becomes
    // Version.
    EXPECT_EQ(label->property("prefix").toString(), "Version");
}

TEST_F(FormTranslationTest, HostileValuesAreJustTexts) {
    TTestOptionsWindow options;
    // 20000 items, each ended by <BR>, and a 100000-character title: no limit cuts them short, and
    // the last break adds no empty item.
    std::string many = "CL.Items.Text=";
    for (int i = 0; i < 20000; ++i)
        many += "x<BR>";
    UseEnglish("[TFrmOperOption]\n" + many + "\nCaption=" + std::string(100000, 'W') + "\n");
    EXPECT_EQ(options.CL->count(), 20000);
    EXPECT_EQ(options.Window->windowTitle().size(), 100000);
}

} // namespace
