// Writing the data to a file, with the backup of the file it replaces.
#include "HexTestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class HexFile : public testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so concurrent runs and tests
        // do not share a folder. Any old copy is removed first.
        Folder = fs::temp_directory_path() / ("hexcore_file_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override {
        // Owner permissions are added back before removal, so remove_all can enter the folder even
        // if its permissions were reduced.
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Folder);
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The editor holds the document `name`, opened for writing and edited since.
    static void EditedDocument(THexFixture& f, const std::string& name) {
        f.Editor.SetDocumentName(name);
        f.Editor.SetDocumentReadOnly(false);
        f.Editor.SetDataModified(true);
    }
    [[nodiscard]] size_t FileCount() const {
        // Counts the folder entries, to show that no temporary file was left behind.
        return static_cast<size_t>(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()));
    }

    fs::path Folder;
};

TEST_F(HexFile, SavingUnderTheOwnNameKeepsABackupOnlyWhenSomethingChanged) {
    THexFixture f(4);
    const std::string name = (Folder / "a.bin").string();
    // With true, the editor takes the name as its document, clears the modified flag, and, as the
    // later checks show, clears history and change marks too.
    f.Editor.WriteToFile(name, true);
    EXPECT_EQ(Read(name), std::string("\0\1\2\3", 4));
    EXPECT_EQ(f.Editor.DocumentName(), name);
    EXPECT_FALSE(f.Editor.DocumentReadOnly());
    EXPECT_FALSE(f.Editor.DataModified());
    EXPECT_FALSE(fs::exists(name + ".bak")); // the first save replaces no document of ours

    f.Editor.WriteToFile(name, true); // nothing changed: no backup
    EXPECT_FALSE(fs::exists(name + ".bak"));

    f.Editor.ChangeByte(0, 'Z', 0);
    EXPECT_TRUE(f.Editor.UndoAvailable());
    f.Editor.WriteToFile(name, true);
    EXPECT_EQ(Read(name + ".bak"), std::string("\0\1\2\3", 4));
    EXPECT_EQ(Read(name), std::string("Z\1\2\3", 4));
    EXPECT_FALSE(f.Editor.UndoAvailable());
    EXPECT_FALSE(f.Editor.HasChangeMark(0));

    f.Editor.ChangeByte('Z', 'Y', 0); // the old backup is replaced
    f.Editor.SetBackupExtension(".old");
    // With false, the data stays marked modified. The folder now holds the file, .bak and .old.
    f.Editor.WriteToFile(name, false);
    EXPECT_EQ(Read(name + ".old"), std::string("Z\1\2\3", 4));
    EXPECT_TRUE(f.Editor.DataModified());
    EXPECT_EQ(FileCount(), 3u); // no leftovers
}

TEST_F(HexFile, ReadOnlyDocumentIsNotSavedUnderItsOwnName) {
    THexFixture f(4);
    const std::string name = (Folder / "r.bin").string();
    Write(name, "old");
    f.Editor.SetDocumentName(name);
    f.Editor.SetDocumentReadOnly(true);
    try {
        f.Editor.WriteToFile(name, true);
        ADD_FAILURE() << "saved a read-only document";
    } catch (const EFOpenError& error) {
        // Saving a read-only document under its own name raises EFOpenError, and the file keeps
        // its old content.
        EXPECT_EQ(error.what(), "Cannot save readonly file " + name + ".");
    }
    EXPECT_EQ(Read(name), "old");
    // Saving it under another name is fine.
    f.Editor.WriteToFile((Folder / "other.bin").string(), false);
    EXPECT_EQ(Read(Folder / "other.bin").size(), 4u);
}

TEST_F(HexFile, WithoutBackupTheTargetIsStillReplacedWhole) {
    THexFixture f(200000);
    const std::string name = (Folder / "big.bin").string();
    Write(name, "previous content");
    f.Editor.SetCreateBackup(false);
    std::vector<int> percents;
    f.Editor.OnProgress = [&](THexEditorCore&, THexProgressKind kind, const std::string& file, int percent,
                              bool&) {
        // Every report comes from the save and names the target file.
        EXPECT_EQ(kind, THexProgressKind::pkSave);
        EXPECT_EQ(file, name);
        percents.push_back(percent);
    };
    f.Editor.WriteToFile(name, true);
    EXPECT_EQ(Read(name).size(), 200000u);
    // Blocks of 61440 bytes: 0, 31, 61, then the last block as 100.
    EXPECT_EQ(percents, (std::vector<int>{0, 31, 61, 100}));
    // Only the target file remains, with no backup and no temporary file.
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(HexFile, CancelledWriteLeavesTheOldFileAsItWas) {
    THexFixture f(200000);
    const std::string name = (Folder / "c.bin").string();
    Write(name, "keep me");
    f.Editor.OnProgress = [](THexEditorCore&, THexProgressKind, const std::string&, int percent,
                             bool& cancel) { cancel = percent > 0; };
    ExpectHexError([&] { f.Editor.WriteToFile(name, true); }, "Operation cancelled");
    EXPECT_EQ(Read(name), "keep me");
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_TRUE(f.Editor.DataModified() == false); // unchanged: the fixture's data was unmodified
    // The editor keeps its name, so the failed save adopted nothing.
    EXPECT_EQ(f.Editor.DocumentName(), "Untitled");
}

TEST_F(HexFile, WriteFailingPartWayKeepsTheOldFileAndSaysWhy) {
    THexFixture f(4 * 61440);
    const std::string name = (Folder / "full.bin").string();
    Write(name, "old");
    EditedDocument(f, name);
    // A file size limit makes the write fail after the first block, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 61440;
    // SIGXFSZ is ignored, so going over the limit makes the write fail with an error instead of
    // ending the process.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    std::string message;
    try {
        f.Editor.WriteToFile(name, true);
    } catch (const EHexFileError& error) {
        message = error.what();
    }
    // The limit and the handler are restored before the checks, so later writes and tests run
    // without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_NE(message.find("Cannot write file \"" + name + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    // The old file is untouched and no backup is left over.
    EXPECT_EQ(Read(name), "old");
    EXPECT_FALSE(fs::exists(name + ".bak"));
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_TRUE(f.Editor.DataModified());
}

TEST_F(HexFile, BackupThatCannotBeReplacedIsReported) {
    THexFixture f(4);
    const std::string name = (Folder / "a.bin").string();
    Write(name, "old");
    // Something that is not a file stands where the old backup would be.
    fs::create_directories(name + ".bak/inside");
    EditedDocument(f, name);
    ExpectHexError([&] { f.Editor.WriteToFile(name, true); },
                   "Cannot delete previous backup " + name + ".bak. (Is a directory)");
    EXPECT_EQ(Read(name), "old");
    EXPECT_TRUE(fs::is_directory(name + ".bak/inside"));
    // The folder holds the file and the directory, nothing else.
    EXPECT_EQ(FileCount(), 2u);
    EXPECT_TRUE(f.Editor.DataModified());
}

TEST_F(HexFile, ALinkStaysALinkAndItsTargetGetsTheData) {
    THexFixture f(3);
    const fs::path real = Folder / "real.bin";
    const fs::path link = Folder / "link.bin";
    Write(real, "old");
    fs::create_symlink(real, link);
    EditedDocument(f, link.string());
    f.Editor.WriteToFile(link.string(), true);
    // The link is still a symlink, and the data went to its target. The backup sits next to the
    // link's name and holds the target's old content.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), std::string("\0\1\2", 3));
    EXPECT_EQ(Read(link.string() + ".bak"), "old");
}

} // namespace
