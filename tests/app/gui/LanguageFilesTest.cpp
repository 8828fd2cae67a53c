// The shipped language files against the program: each one translates every key the windows and the
// program's texts look up, carries no key that nothing looks up, and keeps the placeholders of every
// format. And a running main window follows a change of language.
#include "../lang/TLocaleEnvironment.h"
#include "BufferFileName.h"
#include "FormTranslation.h"
#include "LangFileDecoding.h"
#include "TDM.h"
#include "TFrmAbout.h"
#include "TFrmChipChoice.h"
#include "TFrmChipSel.h"
#include "TFrmFill.h"
#include "TFrmFind.h"
#include "TFrmMain.h"
#include "TFrmOperOption.h"
#include "TFrmStatusReg.h"
#include "TLangManager.h"
#include "TLanguageFile.h"
#include "TMessageBoxes.h"
#include "ch341sim.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TShippedLanguage {
    const char* FileName;
    int LanguageID;
    const char* LanguageName;
};
const TShippedLanguage ShippedLanguages[] = {{"English.ini", 1033, "English"},
                                             {"Russian.ini", 1049, "Русский"}};

// Texts the program writes itself while it runs (chip data, status panes, the values in the dialogs'
// fields, the fill range): a language file must leave them alone, or a change of language would
// overwrite what the program shows.
const std::set<std::string> ProgramFilledKeys = {
    "TFrmMain.lbSize.Caption",
    "TFrmMain.lbInfo.Caption",
    "TFrmMain.Image.Caption",
    "TFrmMain.spUseTime.Caption",
    "TFrmMain.spInsertMode.Caption",
    "TFrmMain.spModified.Caption",
    "TFrmMain.spOffset.Caption",
    "TFrmMain.spStatus.Caption",
    "TFrmChipSel.TxtChipFind.Text",
    "TFrmChipSel.lbChipFindCount.Caption",
    "TFrmFill.GB2.Caption",
    "TFrmFill.txtbit1.Text",
    "TFrmFill.txtbit2.Text",
    "TFrmFill.txtBegin.Text",
    "TFrmFill.txtEnd.Text",
    "TFrmFind.TxtFind.Text",
    // The programmers present, as sProgrammerDevice words them.
    "TFrmMain.cbProgrammer.Items.Text",
};

std::string ReadBytes(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Joined(const std::set<std::string>& Keys) {
    std::string text;
    for (const auto& key : Keys)
        text += "\n  " + key;
    return text;
}

// The %s and %d of a format, in order (%% is a plain percent sign).
std::string Placeholders(const std::string& Format) {
    std::string found;
    for (size_t i = 0; i + 1 < Format.size(); ++i) {
        if (Format[i] != '%')
            continue;
        if (Format[i + 1] != '%')
            found += Format.substr(i, 2);
        ++i;
    }
    return found;
}

// The number of lines of a list text: "<BR>" (any letter case) or a line break separates them.
size_t LineCount(std::string Text) {
    size_t lines = 1;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\n') {
            ++lines;
        } else if (Text[i] == '<' && Text.size() - i >= 4) {
            std::string tag = Text.substr(i, 4);
            for (char& c : tag)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (tag == "<BR>")
                ++lines;
        }
    }
    return lines;
}

// The translation table a language file gives, key by key as the program looks them up; a key that
// occurs twice is reported (only its first value would count).
std::map<std::string, std::string> TableOf(const TLanguageFile& File, std::set<std::string>& Duplicates) {
    std::map<std::string, std::string> table;
    for (const auto& section : File.Sections()) {
        if (section.Name == "!Global")
            continue;
        for (const auto& entry : section.Entries) {
            const std::string key = section.Name == "!Strings" ? entry.Key : section.Name + "." + entry.Key;
            if (!table.emplace(key, entry.Value).second)
                Duplicates.insert(key);
        }
    }
    return table;
}

class LanguageFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "appgui_langfiles_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    void SetUp() override {
        Folder =
            fs::temp_directory_path() / ("vellcrest-langfiles-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder / "Languages");
        fs::copy_file(SHIPPED_DATABASE, Folder / "DataBase.Dat");
        for (const auto& language : ShippedLanguages)
            fs::copy_file(fs::path(SHIPPED_LANGUAGES) / language.FileName,
                          Folder / "Languages" / language.FileName);
        std::ofstream(Folder / "Config.ini") << "[Config]\nDriverDLL=" CH341SIM_PATH "\n";
        ASSERT_NE(ch341sim_configure("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n"), 0)
            << ch341sim_last_error();
        ch341sim_flush_events();
        TMessageBoxes::SetAnswerer([](QMessageBox::Icon, const QString&, const QString& Text) {
            ADD_FAILURE() << "unexpected message: " << Text.toStdString();
        });
    }
    void TearDown() override {
        Dialogs.clear();
        Window.reset();
        Database.reset();
        TMessageBoxes::SetAnswerer({});
        fs::remove_all(Folder);
    }

    void Start() {
        Database = std::make_unique<TDM>(Folder.string() + "/", "");
        Window = std::make_unique<TFrmMain>(QString::fromStdString(Folder.string() + "/"), *Database);
        Window->show();
        QCoreApplication::processEvents();
    }
    // Every dialog of the program, made the way the main window makes them.
    void OpenDialogs() {
        Dialogs.push_back(std::make_unique<TFrmOperOption>(Window.get()));
        Dialogs.push_back(std::make_unique<TFrmChipSel>(Window.get(), *Database, Window->Texts()));
        Dialogs.push_back(std::make_unique<TFrmFill>(Window.get(), Window->Texts(), 1048576));
        Dialogs.push_back(
            std::make_unique<TFrmChipChoice>(Window.get(), std::vector<TChipIdRow>{}, -1, Window->Texts()));
        Dialogs.push_back(std::make_unique<TFrmFind>(Window.get(), TFindDialogValues{}));
        Dialogs.push_back(std::make_unique<TFrmAbout>(Window.get(), Window->Texts()));
        Dialogs.push_back(std::make_unique<TFrmStatusReg>(Window.get(), Window->Programmer(),
                                                          Window->Chip().ChipInfo, Window->Texts()));
    }
    std::vector<QWidget*> Windows() const {
        std::vector<QWidget*> windows{Window.get()};
        for (const auto& dialog : Dialogs)
            windows.push_back(dialog.get());
        return windows;
    }
    QAction* LanguageItem(const QString& Name) {
        for (QAction* item : Window->findChild<QMenu*>("mlanguages")->actions())
            if (item->text() == Name)
                return item;
        ADD_FAILURE() << "no language item " << Name.toStdString();
        return nullptr;
    }
    template <typename T>
    T* Find(const char* Name) {
        return Window->findChild<T*>(QString::fromLatin1(Name));
    }

    fs::path Folder;
    std::unique_ptr<TDM> Database;
    std::unique_ptr<TFrmMain> Window;
    std::vector<std::unique_ptr<QWidget>> Dialogs;
};

TEST_F(LanguageFilesTest, EachShippedFileTranslatesExactlyTheKeysTheProgramLooksUp) {
    Start();
    OpenDialogs();

    // The keys and present (built-in) texts of every window, before any language is chosen.
    std::map<std::string, TFormKey> formKeys;
    for (QWidget* window : Windows())
        for (auto& key : CollectFormKeys(*window))
            formKeys.emplace(key.Key, key);
    for (const auto& filled : ProgramFilledKeys)
        EXPECT_TRUE(formKeys.contains(filled)) << filled << " is no longer a key of any window";

    // The built-in texts of the registered strings and the arrays.
    TMainTexts builtIn;
    std::map<std::string, std::string> textDefaults;
    RegisterTranslatableStrings(builtIn,
                                [&](const std::string& Key, std::string& Text) { textDefaults[Key] = Text; });
    ForEachTextArray(builtIn, [&](const std::string& Key, std::string* Entries, size_t Count) {
        for (size_t i = 0; i < Count; ++i)
            textDefaults[Key + std::to_string(i)] = Entries[i];
    });
    TLangManager& manager = Window->Languages();
    for (const auto& key : manager.RegisteredKeys())
        EXPECT_TRUE(textDefaults.contains(key)) << key;

    // What a file must translate: every text of the program and every non-empty window text that the
    // program does not fill in itself. Fonts are optional.
    std::set<std::string> required;
    std::map<std::string, std::string> defaults;
    for (const auto& [key, text] : textDefaults) {
        required.insert(key);
        defaults[key] = text;
    }
    for (const auto& [key, formKey] : formKeys) {
        if (formKey.IsFont || formKey.Text.isEmpty() || ProgramFilledKeys.contains(key))
            continue;
        required.insert(key);
        defaults.emplace(key, formKey.Text.toStdString());
    }

    // Everything the program looks up while it switches through the languages.
    const auto& languages = manager.LanguageStorage().Languages();
    ASSERT_EQ(languages.size(), std::size(ShippedLanguages));
    manager.StartRecordingLookups();
    for (int i = 0; i < static_cast<int>(languages.size()); ++i)
        manager.SetCurrentLanguageIndex(i);
    const std::vector<std::string> recorded = manager.StopRecordingLookups();
    std::set<std::string> used(recorded.begin(), recorded.end());
    for (const auto& key : required)
        EXPECT_TRUE(used.contains(key)) << key << " is never looked up";
    for (const auto& [key, formKey] : formKeys)
        used.insert(key);

    for (const auto& shipped : ShippedLanguages) {
        SCOPED_TRACE(shipped.FileName);
        const fs::path path = fs::path(SHIPPED_LANGUAGES) / shipped.FileName;
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(DecodeLanguageFileBytes(bytes), bytes) << "not plain UTF-8";

        const TLanguageFile file = TLanguageFile::Load(path.string());
        EXPECT_EQ(file.Find("!Global", "!LanguageID"), std::to_string(shipped.LanguageID));
        EXPECT_EQ(file.Find("!Global", "!LanguageName"), shipped.LanguageName);
        const int index = manager.LanguageStorage().IndexOfLanguageID(shipped.LanguageID);
        ASSERT_GE(index, 0) << "not offered";
        EXPECT_EQ(languages[static_cast<size_t>(index)].LanguageName, shipped.LanguageName);

        std::set<std::string> duplicates;
        const auto table = TableOf(file, duplicates);
        EXPECT_TRUE(duplicates.empty()) << "keys given twice:" << Joined(duplicates);
        std::set<std::string> missing, unused, filled, empty;
        for (const auto& key : required)
            if (!table.contains(key))
                missing.insert(key);
        for (const auto& [key, value] : table) {
            if (!used.contains(key))
                unused.insert(key);
            if (ProgramFilledKeys.contains(key))
                filled.insert(key);
            if (value.empty())
                empty.insert(key);
        }
        EXPECT_TRUE(missing.empty()) << "keys the file lacks:" << Joined(missing);
        EXPECT_TRUE(unused.empty()) << "keys nothing looks up:" << Joined(unused);
        EXPECT_TRUE(filled.empty()) << "texts the program fills in itself:" << Joined(filled);
        EXPECT_TRUE(empty.empty()) << "empty translations:" << Joined(empty);

        for (const auto& [key, value] : table) {
            const auto builtInText = defaults.find(key);
            if (builtInText == defaults.end())
                continue;
            EXPECT_EQ(Placeholders(value), Placeholders(builtInText->second)) << key << "=" << value;
            if (key.ends_with(".Items.Text")) {
                EXPECT_EQ(LineCount(value), LineCount(builtInText->second)) << key << "=" << value;
            }
        }

        // Nothing of the built-in Chinese is left behind, and the file types keep their patterns (the
        // dialogs and the default extension go by them).
        for (const auto& [key, value] : table)
            for (const QChar c : QString::fromStdString(value))
                EXPECT_NE(c.script(), QChar::Script_Han) << key << "=" << value;
        const auto types = SplitFileFilter(table.at("TFrmMain.sBufferFileFilter"));
        const auto builtInTypes = SplitFileFilter(BufferFileFilter);
        ASSERT_EQ(types.size(), builtInTypes.size());
        for (size_t i = 0; i < types.size(); ++i)
            EXPECT_EQ(types[i].Patterns, builtInTypes[i].Patterns) << types[i].Description;

        // The program reads the file to the same table.
        manager.SetCurrentLanguageIndex(index);
        EXPECT_TRUE(manager.LanguageStorage().Loaded()) << manager.LanguageStorage().LastError();
        EXPECT_EQ(manager.LanguageStorage().TableSize(), table.size());
    }
}

TEST_F(LanguageFilesTest, TheRunningWindowFollowsTheLanguageChosen) {
    // A third language that translates only the Save item.
    std::ofstream(Folder / "Languages" / "Partial.ini")
        << "[!Global]\n!LanguageID=1031\n!LanguageName=Deutsch\n[TFrmMain]\nmSave.Caption=&Speichern\n";
    Start();
    auto* mOpen = Find<QAction>("mOpen");
    auto* mSave = Find<QAction>("mSave");
    auto* spStatus = Find<QLabel>("spStatus");
    EXPECT_EQ(mOpen->text(), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(spStatus->text(), QString::fromUtf8("设备连接状态: 已连接."));

    LanguageItem("English")->trigger();
    EXPECT_EQ(mOpen->text(), "&Open...");
    EXPECT_EQ(spStatus->text(), "Programmer: connected.");
    EXPECT_EQ(Find<QLabel>("spInsertMode")->text(), "Overwrite");
    EXPECT_EQ(Find<QMenu>("mOpter")->title(), "&Operations");
    // A dialog made now comes up in English, with all four steps of the automatic sequence.
    {
        TFrmOperOption options(Window.get());
        auto* steps = options.findChild<QListWidget*>("CL");
        ASSERT_EQ(steps->count(), 4);
        EXPECT_EQ(steps->item(1)->text(), "Blank check");
        EXPECT_EQ(options.windowTitle(), "Operation Options");
    }

    // A language that lacks a key keeps the text the previous language gave it.
    LanguageItem("Deutsch")->trigger();
    EXPECT_EQ(mSave->text(), "&Speichern");
    EXPECT_EQ(mOpen->text(), "&Open...");
    EXPECT_EQ(spStatus->text(), "Programmer: connected.");

    LanguageItem(QString::fromUtf8("Русский"))->trigger();
    EXPECT_EQ(mOpen->text(), QString::fromUtf8("&Открыть..."));
    EXPECT_EQ(mSave->text(), QString::fromUtf8("&Сохранить"));
    ch341sim_unplug();
    ch341sim_flush_events();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(spStatus->text(), QString::fromUtf8("Программатор: не подключён."));

    // The choice is remembered for the next start.
    EXPECT_TRUE(Window->close());
    EXPECT_NE(ReadBytes(Folder / "Config.ini").find("Language=1049"), std::string::npos);
}

// The language a start without Language in Config.ini takes from the locale, and what wins over it.
// The 1.8 V mark after a chip's name in the chip list is the language's, and follows a change of it.
TEST_F(LanguageFilesTest, TheChipListsLowVoltageMarkFollowsTheLanguage) {
    Start();
    const auto choose = [this](const char* List, const QString& Text) {
        auto* box = Find<QComboBox>(List);
        const int index = box->findText(Text);
        ASSERT_GE(index, 0) << Text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    choose("cbChipType", "25 SPI FLASH");
    choose("cbManufacture", "Winbond");
    auto* names = Find<QComboBox>("cbChipName");
    EXPECT_GE(names->findText("W25Q64FW [1.8V]"), 0);
    EXPECT_GE(names->findText("W25Q64FV"), 0) << "a 3.3 V part is not marked";
    choose("cbChipName", "W25Q64FW [1.8V]");
    LanguageItem("English")->trigger();
    EXPECT_EQ(names->currentText(), "W25Q64FW [1.8 V]");
    LanguageItem(QString::fromUtf8("Русский"))->trigger();
    EXPECT_EQ(names->currentText(), QString::fromUtf8("W25Q64FW [1,8 В]"));
    EXPECT_GE(names->findText("W25Q64FV"), 0);
}

TEST_F(LanguageFilesTest, WithoutLanguageInConfigTheLocaleChoosesWhenAFileFitsIt) {
    const QString russian = QString::fromUtf8("Русский");
    const QString chinese = QString::fromUtf8(TLangManager::BuiltInLanguageName);
    struct TCase {
        const char* ConfigKeys;
        const char* LcAll;
        const char* Lang;
        const char* OpenCaption;
        QString Checked; // the checked language item
    };
    const TCase cases[] = {
        {"", nullptr, "ru_RU.UTF-8", "&Открыть...", russian},
        {"", "en_US.UTF-8", "ru_RU.UTF-8", "&Open...", "English"},
        {"", nullptr, "de_DE.UTF-8", "打开(&O)", chinese},
        {"", nullptr, nullptr, "打开(&O)", chinese},
        {"Language=1033\n", nullptr, "ru_RU.UTF-8", "&Open...", "English"},
        {"Language=2052\n", nullptr, "ru_RU.UTF-8", "打开(&O)", chinese},
    };
    const auto checked = [this] {
        for (QAction* item : Window->findChild<QMenu*>("mlanguages")->actions())
            if (item->isChecked())
                return item->text();
        return QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ConfigKeys) + " LC_ALL=" + (c.LcAll ? c.LcAll : "-") +
                     " LANG=" + (c.Lang ? c.Lang : "-"));
        std::ofstream(Folder / "Config.ini") << "[Config]\nDriverDLL=" CH341SIM_PATH "\n" << c.ConfigKeys;
        TLocaleEnvironment environment(c.LcAll, nullptr, c.Lang);
        Start();
        EXPECT_EQ(Find<QAction>("mOpen")->text(), QString::fromUtf8(c.OpenCaption));
        EXPECT_EQ(checked(), c.Checked);
        EXPECT_TRUE(Window->close());
        Window.reset();
        Database.reset();
    }

    // A choice in the menu wins over the locale, and is kept for the next start.
    std::ofstream(Folder / "Config.ini") << "[Config]\nDriverDLL=" CH341SIM_PATH "\n";
    TLocaleEnvironment environment(nullptr, nullptr, "ru_RU.UTF-8");
    Start();
    EXPECT_EQ(checked(), russian);
    LanguageItem("English")->trigger();
    EXPECT_TRUE(Window->close());
    EXPECT_NE(ReadBytes(Folder / "Config.ini").find("Language=1033"), std::string::npos);
    Window.reset();
    Database.reset();
    Start();
    EXPECT_EQ(Find<QAction>("mOpen")->text(), "&Open...");
    EXPECT_EQ(checked(), "English");
}

} // namespace
