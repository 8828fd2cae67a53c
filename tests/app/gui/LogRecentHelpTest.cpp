// The operation log panel and file, the recent files of the File menu, and Help opening the manual:
// the main window driven as a user drives it, on the emulated programmer.
#include "BufferChecksums.h"
#include "MainWindowFixture.h"
#include "ScopeGuard.h"
#include "TLogPanel.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// Formats the CRC-32 of a buffer as eight zero-padded upper-case hex digits, the form the log
// lines carry after "crc32="; the nine-byte array holds eight digits plus the terminator, so any
// 32-bit value fits.
std::string Crc32Text(const std::vector<uint8_t>& Bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", ComputeChecksums(Bytes.data(), Bytes.size()).Crc32);
    return text;
}

// Splits text into lines without their newlines; a trailing '\n' gives no empty last line because
// getline fails at end of stream, so a log file ending in a newline compares equal to the panel's
// list.
std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each test gets its own state home inside the fixture's Folder, so the log file is written under
// the test folder.
class LogRecentHelpTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StateHome = Folder / "state";
        // Set after the base SetUp and before any Start(), so the window created later sees it;
        // the last argument 1 overwrites any value inherited from the environment.
        setenv("XDG_STATE_HOME", StateHome.c_str(), 1);
    }
    // The log file is expected in the program's subfolder of the state home, not beside
    // Config.ini.
    [[nodiscard]] fs::path LogPath() const { return StateHome / "vellcrest" / "vellcrest.log"; }
    [[nodiscard]] std::vector<std::string> PanelLines() {
        std::vector<std::string> lines;
        for (const QString& line : Window->findChild<TLogPanel*>("LogPanel")->Lines())
            lines.push_back(line.toStdString());
        return lines;
    }
    // Collects the recent-file captions as the menu shows them, skipping separators and the Clear
    // item; captions keep their "&N " prefix and any doubled "&".
    [[nodiscard]] std::vector<std::string> RecentMenu() {
        std::vector<std::string> items;
        for (QAction* item : Find<QMenu>("mRecentFiles")->actions())
            if (!item->isSeparator() && item->objectName() != "mClearRecentFiles")
                items.push_back(item->text().toStdString());
        return items;
    }
    // Uses the same filter as RecentMenu, so Index counts the same entries; a failed ASSERT_LT
    // returns from this helper only, and processEvents lets queued work from the trigger finish
    // before the caller checks.
    void ChooseRecent(size_t Index) {
        std::vector<QAction*> items;
        for (QAction* item : Find<QMenu>("mRecentFiles")->actions())
            if (!item->isSeparator() && item->objectName() != "mClearRecentFiles")
                items.push_back(item);
        ASSERT_LT(Index, items.size());
        items[Index]->trigger();
        QCoreApplication::processEvents();
    }
    // The next file dialog returns File without being shown; File is captured by value, so the
    // path outlives the caller's variable.
    void Answer(const fs::path& File) {
        Window->FileDialogRunner = [File](QFileDialog&) { return QString::fromStdString(File.string()); };
    }

    fs::path StateHome;
};

TEST_F(LogRecentHelpTest, ChipOperationsLeaveOneLineEachInThePanelAndTheFile) {
    // The image is 1048576 = 0x100000 bytes, so logged ranges end at 0x000FFFFF; the first 4096
    // bytes are i*13 mod 256, e.g. byte 20 is 260 mod 256 = 4.
    std::vector<uint8_t> pattern(1048576, 0xFF);
    for (size_t i = 0; i < 4096; ++i)
        pattern[i] = static_cast<uint8_t>(i * 13);
    Start();
    // The test treats a zero return as a failed write to the emulated chip.
    ASSERT_NE(ch341sim_flash_write(0, static_cast<uint32_t>(pattern.size()), pattern.data()), 0);
    auto* panel = Window->findChild<QDockWidget*>("LogPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible()) << "hidden until asked for";
    Find<QAction>("mLogPanel")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), QString::fromUtf8("操作日志"));
    SelectW25Q80();

    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    // Chip byte 5 is 5*13 = 65 = 0x41, so the buffer now differs from the chip: verify fails, and
    // since the chip holds data the blank check fails too.
    Window->Editor().Core().SetByte(5, 0xA5);
    QTest::mouseClick(Find<QToolButton>("BtnVerify"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("BtnChkEmpty"), Qt::LeftButton);
    // With the programmer unplugged, the fourth operation, a read, is refused.
    ch341sim_unplug();
    Settle();
    Window->mReadClick();

    const auto lines = PanelLines();
    // Four operations give exactly four lines: read, verify, blank check, refused read.
    ASSERT_EQ(lines.size(), 4u);
    // The time starts the line: "YYYY-MM-DD hh:mm:ss +hhmm ".
    for (const auto& line : lines) {
        // "YYYY-MM-DD hh:mm:ss +hhmm " is 26 characters: index 4 is the first date dash, 19 the
        // space before the zone, 20 the zone's sign, and the operation starts at 26.
        ASSERT_GT(line.size(), 26u);
        EXPECT_EQ(line[4], '-');
        EXPECT_EQ(line[19], ' ');
        EXPECT_TRUE(line[20] == '+' || line[20] == '-') << line;
    }
    const std::string chip = " chip=\"Winbond W25Q80BV\" range=0x00000000-0x000FFFFF ";
    // The tail from "result=" is taken from the line itself, so this checks only the operation,
    // chip and range; the varying time and speed are checked separately.
    EXPECT_EQ(lines[0].substr(26), "read" + chip + lines[0].substr(lines[0].find("result=")));
    EXPECT_NE(lines[0].find("result=ok time="), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" crc32=" + Crc32Text(pattern))) << lines[0];
    // No "speed=-" means a measured speed is logged for a read.
    EXPECT_EQ(lines[0].find("speed=-"), std::string::npos) << "a read has a speed: " << lines[0];

    // The verify line's checksum is of the buffer, which holds the edit, not of the chip.
    std::vector<uint8_t> edited = pattern;
    edited[5] = 0xA5;
    EXPECT_NE(lines[1].find("verify" + chip + "result=failed "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("speed=- crc32=" + Crc32Text(edited) + " message=\"" +
                            std::string("芯片内容与缓冲区内容不一致.")),
              std::string::npos)
        << lines[1];
    // A blank check logs crc32=- instead of a checksum.
    EXPECT_NE(lines[2].find("blank-check" + chip + "result=failed "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("crc32=- message=\"该芯片不为空.\""), std::string::npos) << lines[2];
    // Refused for want of a programmer: a failure, and the buffer it did not read has no checksum.
    EXPECT_NE(lines[3].find("read" + chip + "result=failed "), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("crc32=- message=\"未发现有编程器连接到电脑!\""), std::string::npos) << lines[3];

    // The file holds the same lines, in the folder the XDG state home names.
    EXPECT_EQ(LinesOf(ReadFile(LogPath())), lines);
    // The panel stays shown for the next start.
    EXPECT_TRUE(Window->close());
    // Restarting with the same Folder and state home shows that the panel's visibility is kept
    // across starts.
    Start();
    EXPECT_TRUE(Window->findChild<QDockWidget*>("LogPanel")->isVisible());
    EXPECT_TRUE(Find<QAction>("mLogPanel")->isChecked());
}

TEST_F(LogRecentHelpTest, ALogFolderThatCannotBeWrittenIsSaidOnceAndTheProgramWorksOn) {
    // A plain file where the state home folder should be makes the log folder impossible to
    // create, so the write fails with ENOTDIR.
    std::ofstream(StateHome) << "a file where the folder should be";
    Start();
    SelectW25Q80();
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("BtnChkEmpty"), Qt::LeftButton);
    // The only box is the blank-check result; the log failure is reported in the panel, not in a
    // box.
    EXPECT_EQ(Texts(), std::vector<std::string>{"芯片是空白的!"});
    const auto lines = PanelLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(" read chip="), std::string::npos);
    // The failure appears once, after the first line it could not write; the later blank-check
    // line comes with no repeat of it.
    EXPECT_EQ(lines[1], "无法写入操作日志文件 " + LogPath().string() + ": " +
                            std::system_category().message(ENOTDIR) + ".");
    EXPECT_NE(lines[2].find(" blank-check chip="), std::string::npos);
    // The file standing in the folder's place is left as it was.
    EXPECT_EQ(ReadFile(StateHome), "a file where the folder should be");
}

TEST_F(LogRecentHelpTest, FileActionsAreLoggedAndListedAsRecentFiles) {
    Start();
    SelectW25Q80();
    // Opening a 300-byte file gives a 1 MiB buffer whose bytes 0 to 299 equal their index and
    // whose rest is 0xFF; the open line's checksum is of that whole buffer.
    std::vector<uint8_t> bytes(1048576, 0xFF);
    for (size_t i = 0; i < 300; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const fs::path image = Folder / "image.bin";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 300);
    Answer(image);
    Window->mOpenClick();
    // The " & " in the name checks quoting in the log and escaping as "&&" in the menu.
    const fs::path saved = Folder / "copy & more.hex";
    Answer(saved);
    Window->mSaveAsClick();
    const fs::path broken = Folder / "broken.hex";
    // A record that fails to load; the menu action shows the error in a box, which the log line
    // must repeat.
    std::ofstream(broken) << ":0100000041FF\n";
    Answer(broken);
    Find<QAction>("mOpen")->trigger(); // as the menu runs it: the error in a box
    ASSERT_EQ(Boxes.size(), 1u);

    const auto lines = PanelLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string range = " range=0x00000000-0x000FFFFF result=ok ";
    EXPECT_NE(lines[0].find(" open chip=\"Winbond W25Q80BV\" file=\"" + image.string() + "\"" + range),
              std::string::npos)
        << lines[0];
    // File actions log speed=-.
    EXPECT_TRUE(lines[0].ends_with(" speed=- crc32=" + Crc32Text(bytes))) << lines[0];
    EXPECT_NE(lines[1].find(" save chip=\"Winbond W25Q80BV\" file=\"" + saved.string() + "\"" + range),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" crc32=" + Crc32Text(bytes))) << lines[1];
    EXPECT_NE(lines[2].find(" open chip=\"Winbond W25Q80BV\" file=\"" + broken.string() +
                            "\" range=- result=failed "),
              std::string::npos)
        << lines[2];
    EXPECT_TRUE(lines[2].ends_with(" message=\"" + Boxes[0].Text + "\"")) << lines[2];

    // The newest first; the failed open is not listed; "&" in a name is not a mnemonic.
    EXPECT_EQ(RecentMenu(), (std::vector<std::string>{"&1 " + Folder.string() + "/copy && more.hex",
                                                      "&2 " + image.string()}));
    // Config.ini holds the same list, newest as File1.
    const std::string config = ReadFile(Folder / "Config.ini");
    EXPECT_NE(config.find("File1=" + saved.string()), std::string::npos) << config;
    EXPECT_NE(config.find("File2=" + image.string()), std::string::npos) << config;

    // After a restart the list is there, and choosing an entry opens it.
    EXPECT_TRUE(Window->close());
    Start();
    SelectW25Q80();
    ASSERT_EQ(RecentMenu().size(), 2u);
    // Index 1 is image.bin, the older entry; opening it moves it to the top.
    ChooseRecent(1);
    EXPECT_EQ(Window->CurrentFile().toStdString(), image.string());
    // Byte 299 of the file is 299 % 256 = 43.
    EXPECT_EQ(Window->Editor().Core().GetByte(299), 299 % 256);
    EXPECT_EQ(RecentMenu()[0], "&1 " + image.string()) << "moved to the top";
    // After the restart the panel holds only this open; earlier lines are not reloaded from the
    // file.
    EXPECT_EQ(PanelLines().size(), 1u);
}

TEST_F(LogRecentHelpTest, AMissingRecentFileIsSaidAndDroppedAndDamagedEntriesAreIgnored) {
    const fs::path kept = Folder / "kept.bin";
    std::ofstream(kept) << "data";
    // Entries: a missing absolute path, a relative path, an empty value, a duplicate of kept,
    // File12, and a 6000-character path; only the missing file and one kept entry are listed, in
    // that order.
    ConfigText(
        "[Config]\nDriverDLL=" CH341SIM_PATH "\n[RecentFiles]\nFile1=" + (Folder / "gone.bin").string() +
        "\nFile2=relative.bin\nFile3=\nFile4=" + kept.string() + "\nFile5=" + kept.string() +
        "\nFile12=/beyond/the/eighth.bin\nFile6=" + std::string(6000, '/') + "\n");
    Start();
    SelectW25Q80();
    EXPECT_EQ(RecentMenu(),
              (std::vector<std::string>{"&1 " + (Folder / "gone.bin").string(), "&2 " + kept.string()}));
    // Choosing the missing entry shows a message, drops it from the menu and Config.ini, and opens
    // nothing.
    ChooseRecent(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"文件 " + (Folder / "gone.bin").string() +
                                                " 已不存在, 已从最近的文件列表中删除."});
    EXPECT_EQ(RecentMenu(), std::vector<std::string>{"&1 " + kept.string()});
    EXPECT_TRUE(Window->CurrentFile().isEmpty()) << "nothing was opened";
    EXPECT_EQ(ReadFile(Folder / "Config.ini").find("gone.bin"), std::string::npos);

    // Clear empties the list, the menu and the section.
    auto* clear = Find<QAction>("mClearRecentFiles");
    // Clear is enabled while the list has entries and disabled once it is empty.
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(RecentMenu().empty());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(ReadFile(Folder / "Config.ini").find("kept.bin"), std::string::npos);
}

// The panel's title is its menu item's caption, in the language chosen.
TEST_F(LogRecentHelpTest, TheLogPanelAndTheNewMenusFollowTheLanguage) {
    // Copying English.ini into Folder/Languages makes "English" appear in the languages menu.
    fs::create_directories(Folder / "Languages");
    fs::copy_file(fs::path(SHIPPED_LANGUAGES) / "English.ini", Folder / "Languages" / "English.ini");
    Start();
    Find<QAction>("mLogPanel")->trigger();
    QAction* english = nullptr;
    for (QAction* item : Find<QMenu>("mlanguages")->actions())
        if (item->text() == "English")
            english = item;
    ASSERT_NE(english, nullptr);
    english->trigger();
    EXPECT_EQ(Find<QMenu>("mView")->title(), "&View");
    EXPECT_EQ(Find<QAction>("mLogPanel")->text(), "Operation &Log");
    EXPECT_EQ(Window->findChild<QDockWidget*>("LogPanel")->windowTitle(), "Operation Log");
    EXPECT_EQ(Find<QMenu>("mRecentFiles")->title(), "&Recent Files");
    EXPECT_EQ(Find<QAction>("mClearRecentFiles")->text(), "&Clear List");
    // What the panel already shows is not translated.
    SelectW25Q80();
    QTest::mouseClick(Find<QToolButton>("BtnRead"), Qt::LeftButton);
    const auto lines = PanelLines();
    ASSERT_EQ(lines.size(), 1u);
    // Triggering every other language item ends on the built-in texts; the panel's title changes
    // back, while lines already shown stay as they are.
    for (QAction* item : Find<QMenu>("mlanguages")->actions())
        if (item->text() != "English")
            item->trigger(); // back to the built-in texts
    EXPECT_EQ(Window->findChild<QDockWidget*>("LogPanel")->windowTitle(), QString::fromUtf8("操作日志"));
    EXPECT_EQ(PanelLines(), lines);
}

// The program runs from <prefix>/bin; the manual is beside it (a build tree) or in
// <prefix>/share/vellcrest (an installation).
TEST_F(LogRecentHelpTest, HelpOpensTheManualWhereverItIsAndSaysWhenItIsNot) {
    // Builds a prefix with bin and share folders and runs the program from bin, where its data
    // files are copied.
    const fs::path root = Folder;
    const fs::path bin = root / "prefix" / "bin";
    const fs::path data = root / "prefix" / "share" / "vellcrest";
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::copy_file(root / "DataBase.Dat", bin / "DataBase.Dat");
    fs::copy_file(root / "Config.ini", bin / "Config.ini");
    Folder = bin;
    // The guard runs when the test ends, even after a failed ASSERT: it destroys the window first,
    // then points Folder back at the test root.
    const TScopeGuard restore([&] {
        Window.reset();
        Folder = root;
    });
    std::vector<QUrl> opened;
    bool opens = true;
    Start();
    // The opener replaces the browser launch, records each URL and returns opens, so a test can
    // emulate success or failure.
    Window->UrlOpener = [&](const QUrl& Url) {
        opened.push_back(Url);
        return opens;
    };
    auto* help = Find<QAction>("mHelpContent");

    // With no manual in either place, the message names the path beside the program.
    help->trigger();
    const std::string missing = (bin / "Manual.html").string();
    EXPECT_EQ(Texts(), std::vector<std::string>{"找不到用户手册 " + missing + ". 请重新安装本程序."});
    EXPECT_TRUE(opened.empty());

    std::ofstream(data / "Manual.html") << "<html></html>";
    Boxes.clear();
    help->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // Both sides are made canonical, so different spellings of the same file compare equal.
    EXPECT_EQ(fs::canonical(opened[0].toLocalFile().toStdString()), fs::canonical(data / "Manual.html"));
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(Boxes.empty());

    // The toolbar's Help button does the same; a manual beside the program comes first.
    std::ofstream(bin / "Manual.html") << "<html></html>";
    // A manual in bin now exists and is opened in preference to the share copy.
    QTest::mouseClick(Find<QToolButton>("BtnHelp"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QString::fromStdString(missing)));

    // No browser to open it.
    opens = false;
    help->trigger();
    EXPECT_EQ(Texts(), std::vector<std::string>{"无法在浏览器中打开用户手册 " + missing + "."});
}

} // namespace

namespace {

// The manual Help opens is the README's part for users, one page with its pictures inside.
TEST(UserManualTest, TheBuiltManualIsTheReadmesUserPartInOnePage) {
    // BUILT_MANUAL is the page the build generated; it must contain the user sections and the
    // main-window picture inlined as base64 PNG data.
    const std::string manual = ReadFile(BUILT_MANUAL);
    ASSERT_FALSE(manual.empty()) << BUILT_MANUAL;
    EXPECT_TRUE(manual.starts_with("<!DOCTYPE html>"));
    for (const char* part :
         {"<meta charset=\"utf-8\">", "<h2 id=\"using-the-program\">Using the program</h2>",
          "<strong>Recent files</strong>", "<h2 id=\"vellcrest-cli\">vellcrest-cli</h2>",
          "<img alt=\"The main window\" src=\"data:image/png;base64,iVBOR",
          "<a href=\"#languages\">Languages</a>"})
        EXPECT_NE(manual.find(part), std::string::npos) << part;
    // The build sections, the layout heading, the marker comments and the picture's file path must
    // all be absent.
    for (const char* part : {"Building, testing, benchmarks", "<h2 id=\"layout\">", "user manual begins",
                             "docs/main-window.png"})
        EXPECT_EQ(manual.find(part), std::string::npos) << part;
}

TEST(UserManualTest, AReadmeWithoutItsMarkersMakesNoManual) {
    // A folder named after the process id keeps concurrent runs apart; the guard removes it on
    // every exit.
    const fs::path folder = fs::temp_directory_path() / ("vellcrest-manual-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const TScopeGuard remove([&] { fs::remove_all(folder); });
    // Runs the generator script on one README with stderr discarded; any earlier page is removed
    // first, so a failing run cannot leave a stale one, and the return is system()'s status.
    const auto make = [&](const std::string& Readme) {
        std::ofstream(folder / "README.md") << Readme;
        fs::remove(folder / "Manual.html");
        const std::string command = std::string(MANUAL_PYTHON) + " " + MANUAL_SCRIPT + " " +
                                    (folder / "README.md").string() + " " +
                                    (folder / "Manual.html").string() + " 2>/dev/null";
        return std::system(command.c_str());
    };
    // A marker inside backticks is text, not the end marker; the section ends at the bare marker,
    // so heading A is kept and B is left out.
    EXPECT_EQ(make("# T\n<!-- user manual begins -->\n## A\ntext `<!-- user manual ends -->`\n"
                   "<!-- user manual ends -->\n## B\n"),
              0);
    const std::string page = ReadFile(folder / "Manual.html");
    EXPECT_NE(page.find("<h2 id=\"a\">A</h2>"), std::string::npos) << page;
    EXPECT_EQ(page.find("id=\"b\""), std::string::npos) << page;
    // No markers, a begin without an end, an end before the begin, and a missing picture must each
    // fail and leave no page.
    for (const char* readme :
         {"# T\n## A\n", "# T\n<!-- user manual begins -->\n## A\n",
          "<!-- user manual ends -->\n<!-- user manual begins -->\n",
          "<!-- user manual begins -->\n![x](missing.png)\n<!-- user manual ends -->\n"}) {
        EXPECT_NE(make(readme), 0) << readme;
        EXPECT_FALSE(fs::exists(folder / "Manual.html")) << readme;
    }
}

} // namespace
