/*
 * Tests the storage that scans a folder for .ini language files and loads one of them into a
 * lookup table, and also tests the built-in table of system languages. Scanning reads each file's
 * [!Global] header for the identifier, name, author and default font. It keeps the valid files
 * ordered by name and takes a three-letter abbreviation from the identifier. LoadLanguage then
 * reads the chosen file's sections into keys of the form section.key. Each test writes its files
 * into a fresh TLangTestFolder.
 */
#include "TIniLangFileStorage.h"
#include "TLanguageFile.h"
#include "TLanguages.h"

#include "LangTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

// Collects the file names, without extension, in the storage's order.
std::vector<std::string> FileNames(const TIniLangFileStorage& Storage) {
    std::vector<std::string> names;
    for (const auto& item : Storage.Languages())
        names.push_back(item.LanguageFileName);
    return names;
}

TEST(LangStorageTest, EmptyOrMissingFolderOffersNoLanguage) {
    TLangTestFolder folder;
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    EXPECT_TRUE(storage.Languages().empty());
    storage.SetLanguagePath(folder.Path() + "NoSuchFolder");
    EXPECT_TRUE(storage.Languages().empty());
    // The stored path gets a trailing '/' even when the folder does not exist.
    EXPECT_EQ(storage.LanguagePath(), folder.Path() + "NoSuchFolder/");
    // Loading an index outside an empty list leaves no language current.
    storage.LoadLanguage(0);
    EXPECT_EQ(storage.CurrentIndex(), -1);
}

TEST(LangStorageTest, HeaderDescribesTheLanguage) {
    TLangTestFolder folder;
    folder.Write("English.ini", "[!Global]\n"
                                "!LanguageID=1033\n"
                                "!LanguageName=English\n"
                                "!TranslationAuthor=A. Writer\n"
                                "!TranslationAuthorEmail=a@example.org\n"
                                "!TranslationDefaultFont=Arial,10\n");
    folder.WriteLanguage("Russian.ini", "1049", "");
    // Header section and key names match whatever their letter case, so this file is offered with
    // identifier 2052.
    folder.Write("NoName.ini", "[!global]\n!languageid=2052\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    // The files are offered in name order, so English, NoName and Russian take indexes 0, 1 and 2.
    ASSERT_EQ(FileNames(storage), (std::vector<std::string>{"English", "NoName", "Russian"}));
    const TLanguageItem& english = storage.Languages()[0];
    EXPECT_EQ(english.LanguageID, 1033);
    EXPECT_EQ(english.LanguageName, "English");
    EXPECT_EQ(english.Abbreviation, "ENU");
    EXPECT_EQ(english.LanguageDirName, "1033");
    EXPECT_EQ(english.Author, "A. Writer");
    EXPECT_EQ(english.AuthorEmail, "a@example.org");
    EXPECT_EQ(english.DefaultFont.Name, "Arial");
    EXPECT_EQ(english.DefaultFont.Size, 10);
    // A missing or empty "!LanguageName" gives an empty caption, not the system's name.
    EXPECT_EQ(storage.Languages()[1].LanguageName, "");
    // The abbreviation depends only on the identifier, so a file with no name still gets one.
    EXPECT_EQ(storage.Languages()[1].Abbreviation, "CHS");
    EXPECT_EQ(storage.Languages()[2].LanguageName, "");
    EXPECT_EQ(storage.Languages()[2].Abbreviation, "RUS");
    EXPECT_EQ(storage.IndexOfLanguageID(1049), 2);
    EXPECT_EQ(storage.IndexOfLanguageID(1031), -1);
}

TEST(LangStorageTest, FilesWithoutAValidIdentifierAreNotOffered) {
    TLangTestFolder folder;
    // Each of these identifiers keeps its file off the list: zero, empty, words, trailing
    // characters, hexadecimal, inner spaces, negative, too large, 12345, 65536 and a decimal
    // fraction.
    const char* ids[] = {"0",           "",      "English", "1033x", "0x409", "10 33", "-1033",
                         "99999999999", "12345", "65536",   "1033.0"};
    int n = 0;
    for (const char* id : ids)
        folder.WriteLanguage("Bad" + std::to_string(n++) + ".ini", id, "Bad");
    folder.Write("NoHeader.ini", "[TFrmMain]\nmOpen.Caption=Open\n");
    // The identifier counts only when it is in the [!Global] section.
    folder.Write("IdElsewhere.ini", "[Other]\n!LanguageID=1033\n");
    // Spaces around the number and a leading '+' are accepted.
    folder.WriteLanguage("Good.ini", " +1049 ", "Russian");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    EXPECT_EQ(FileNames(storage), std::vector<std::string>{"Good"});
}

TEST(LangStorageTest, OnlyIniFilesThatCanBeReadAreScanned) {
    TLangTestFolder folder;
    folder.WriteLanguage("Upper.INI", "1033", "Upper");
    folder.WriteLanguage("Text.txt", "1033", "Text");
    folder.WriteLanguage("Archive.ini.bak", "1033", "Backup");
    // The header plus MaxFileSize bytes of padding is over the size limit, so the file is skipped.
    // A folder named like an .ini file is skipped too. The extension match ignores letter case,
    // but .ini must be the last extension.
    folder.Write("Huge.ini", "[!Global]\n!LanguageID=1033\n" + std::string(TLanguageFile::MaxFileSize, ';'));
    std::filesystem::create_directory(folder.Path() + "Folder.ini");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    ASSERT_EQ(FileNames(storage), std::vector<std::string>{"Upper"});
    // The file is loaded under its real name, whatever the case of its extension.
    storage.LoadLanguage(0);
    // Loaded reports that the table was read, here from the file named Upper.INI.
    EXPECT_TRUE(storage.Loaded());
}

TEST(LangStorageTest, TableKeysAreSectionDotKeyAsWritten) {
    TLangTestFolder folder;
    folder.WriteLanguage("English.ini", "1033", "English",
                         "[TFrmMain]\n"
                         "mOpen.Caption=&Open\n"
                         "mOpen.Caption=second occurrence\n"
                         "[tfrmmain]\n"
                         "mSave.Caption=Save\n"
                         "[!Strings]\n"
                         "Plain=plain text\n"
                         "[TFrmOperOption]\n"
                         "CL.Items.Text=Erase<br>Verify\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    storage.LoadLanguage(0);
    ASSERT_TRUE(storage.Loaded());
    // When a key repeats within a section, its first occurrence is kept.
    EXPECT_EQ(*storage.Find("TFrmMain.mOpen.Caption"), "&Open");
    // Sections that differ only in letter case stay separate and give keys that differ in case.
    EXPECT_EQ(*storage.Find("tfrmmain.mSave.Caption"), "Save");
    EXPECT_EQ(storage.Find("TFrmMain.mSave.Caption"), nullptr);
    // Entries in [!Strings] are stored without a section prefix.
    EXPECT_EQ(*storage.Find("Plain"), "plain text");
    // Break tags are stored as written. The manager turns them into line breaks when texts are
    // looked up.
    EXPECT_EQ(*storage.Find("TFrmOperOption.CL.Items.Text"), "Erase<br>Verify");
    EXPECT_EQ(storage.Find("!Global.!LanguageID"), nullptr);
    // Four entries: the repeated mOpen line counts once, and the header section is not in the
    // table.
    EXPECT_EQ(storage.TableSize(), 4u);
}

TEST(LangStorageTest, LanguageFontFollowsTheLoadedFile) {
    TLangTestFolder folder;
    folder.Write("A.ini", "[!Global]\n!LanguageID=1033\n!TranslationDefaultFont=Tahoma;9;B\n");
    folder.Write("B.ini", "[!Global]\n!LanguageID=1049\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    storage.LoadLanguage(0);
    EXPECT_EQ(storage.LanguageFont().Name, "Tahoma");
    EXPECT_EQ(storage.LanguageFont().Style, TLangFont::Bold);
    // A file without a font goes back to the default GUI font.
    storage.LoadLanguage(1);
    // When the file has no font entry, LanguageFont equals a default-constructed TLangFont.
    EXPECT_EQ(storage.LanguageFont(), TLangFont{});
}

TEST(LangStorageTest, UnreadableFileStaysCurrentWithAnEmptyTable) {
    TLangTestFolder folder;
    const std::string path = folder.WriteLanguage("English.ini", "1033", "English", "[S]\nk=v\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    storage.LoadLanguage(0);
    ASSERT_NE(storage.Find("S.k"), nullptr);
    std::filesystem::remove(path);
    storage.LoadLanguage(0);
    // The index stays on the chosen file even though the file could not be read, and LastError
    // names the file.
    EXPECT_EQ(storage.CurrentIndex(), 0);
    EXPECT_FALSE(storage.Loaded());
    EXPECT_EQ(storage.TableSize(), 0u);
    EXPECT_NE(storage.LastError().find("English.ini"), std::string::npos) << storage.LastError();
}

TEST(LangStorageTest, RescanDropsTheCurrentLanguage) {
    TLangTestFolder folder;
    folder.WriteLanguage("English.ini", "1033", "English", "[S]\nk=v\n");
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    storage.LoadLanguage(0);
    folder.WriteLanguage("Russian.ini", "1049", "Russian");
    // A rescan drops the current language and its table, and it finds the file added since the
    // last scan.
    storage.ScanLanguages();
    EXPECT_EQ(storage.CurrentIndex(), -1);
    EXPECT_EQ(storage.TableSize(), 0u);
    EXPECT_EQ(storage.Languages().size(), 2u);
}

TEST(LangStorageTest, ScanStopsAtTheFileLimit) {
    TLangTestFolder folder;
    // Writes one file more than the limit. The scan keeps exactly MaxLanguageFiles of them,
    // starting from L0000.
    for (size_t i = 0; i <= TIniLangFileStorage::MaxLanguageFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%04zu.ini", i);
        folder.WriteLanguage(name, "1033", name);
    }
    TIniLangFileStorage storage;
    storage.SetLanguagePath(folder.Path());
    ASSERT_EQ(storage.Languages().size(), TIniLangFileStorage::MaxLanguageFiles);
    EXPECT_EQ(storage.Languages().front().LanguageFileName, "L0000");
}

TEST(SystemLanguagesTest, IdentifiersTheProgramNeedsAreKnownOnce) {
    const auto& languages = TLanguages::Instance();
    struct {
        int Id;
        const char* Tag;
        const char* Abbreviation;
    } expected[] = {{1033, "en-US", "ENU"}, {1049, "ru-RU", "RUS"}, {2052, "zh-CN", "CHS"},
                    {1028, "zh-TW", "CHT"}, {2057, "en-GB", "ENG"}, {1031, "de-DE", "DEU"}};
    for (const auto& e : expected) {
        const TSystemLanguage* language = languages.Find(e.Id);
        ASSERT_NE(language, nullptr) << e.Id;
        EXPECT_EQ(language->Tag, e.Tag);
        EXPECT_EQ(language->Abbreviation, e.Abbreviation);
    }
    EXPECT_EQ(languages.Find(0), nullptr);
    // An identifier with bits above 0xFFFF set is not found through its lower 16 bits.
    EXPECT_EQ(languages.Find(0x0409 | 0x10000), nullptr);
    std::set<int> ids;
    // Every entry must have a unique identifier between 1 and 0xFFFF and a three-letter
    // abbreviation.
    for (const auto& language : languages.Items()) {
        EXPECT_TRUE(ids.insert(language.LanguageID).second) << "twice: " << language.LanguageID;
        EXPECT_EQ(language.Abbreviation.size(), 3u) << language.LanguageID;
        EXPECT_GT(language.LanguageID, 0);
        EXPECT_LE(language.LanguageID, 0xFFFF);
    }
}

} // namespace
