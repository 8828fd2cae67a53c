// The operation log: the line each action leaves, the file it goes to, and the file moving aside at its
// size limit.
#include "OperationLogLine.h"
#include "TOperationLogFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets (or, with nullptr, removes) an environment variable for the lifetime of the object.
class TEnvironment {
public:
    TEnvironment(const char* Name, const char* Value) : Name(Name) {
        if (const char* old = std::getenv(Name))
            Old = old;
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    ~TEnvironment() {
        if (Old)
            ::setenv(Name, Old->c_str(), 1);
        else
            ::unsetenv(Name);
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};

TLogEntry ReadEntry() {
    TLogEntry entry;
    entry.Time = {2026, 12, 13, 8, 46, 23, 60};
    entry.Operation = "read";
    entry.Chip = "Winbond W25Q80";
    entry.Range = TLogRange{0, 0xFFFFF};
    entry.Succeeded = true;
    entry.Milliseconds = 1234;
    entry.WithSpeed = true;
    entry.Crc32 = 0x1A2B3C4D;
    return entry;
}

TEST(OperationLogLineTest, EachEntryIsOneLineWithEveryField) {
    struct TCase {
        const char* Name;
        std::function<void(TLogEntry&)> Change;
        const char* Line;
    };
    const TCase cases[] = {
        {"a read", [](TLogEntry&) {},
         "2026-12-13 08:46:23 +0100 read chip=\"Winbond W25Q80\" range=0x00000000-0x000FFFFF result=ok "
         "time=1.234s speed=849737B/s crc32=1A2B3C4D"},
        {"a failure has no speed and says why",
         [](TLogEntry& e) {
             e.Operation = "verify";
             e.Succeeded = false;
             e.Message = "芯片内容与缓冲区内容不一致.";
         },
         "2026-12-13 08:46:23 +0100 verify chip=\"Winbond W25Q80\" range=0x00000000-0x000FFFFF result=failed "
         "time=1.234s speed=- crc32=1A2B3C4D message=\"芯片内容与缓冲区内容不一致.\""},
        {"nothing measured, no chip, west of UTC",
         [](TLogEntry& e) {
             e.Time.UtcOffsetMinutes = -(5 * 60 + 30);
             e.Operation = "erase";
             e.Chip.clear();
             e.Range.reset();
             e.Milliseconds.reset();
             e.Crc32.reset();
         },
         "2026-12-13 08:46:23 -0530 erase chip=\"\" range=- result=ok time=- speed=- crc32=-"},
        {"no time passed gives no speed, a 4 GiB range its full width",
         [](TLogEntry& e) {
             e.Milliseconds = 0;
             e.Range = TLogRange{0x10, 0xFFFFFFFF};
             e.Crc32 = 0;
         },
         "2026-12-13 08:46:23 +0100 read chip=\"Winbond W25Q80\" range=0x00000010-0xFFFFFFFF result=ok "
         "time=0.000s speed=- crc32=00000000"},
        {"a file action with quotes, backslashes and line breaks in the texts",
         [](TLogEntry& e) {
             e.Operation = "open";
             e.File = "/tmp/a \"b\"\\c\n.bin";
             e.WithSpeed = false;
             e.Message = "line one\r\nline\ttwo\x01\x7F";
         },
         "2026-12-13 08:46:23 +0100 open chip=\"Winbond W25Q80\" file=\"/tmp/a \\\"b\\\"\\\\c\\n.bin\" "
         "range=0x00000000-0x000FFFFF result=ok time=1.234s speed=- crc32=1A2B3C4D "
         "message=\"line one\\r\\nline\\ttwo\\x01\\x7F\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLogEntry entry = ReadEntry();
        c.Change(entry);
        const std::string line = FormatLogLine(entry);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST(OperationLogLineTest, LocalTimeFollowsTheTimeZone) {
    const auto moment = std::chrono::system_clock::from_time_t(1797151583); // 2026-12-13 08:46:23 UTC
    struct TCase {
        const char* Zone;
        const char* Start;
    };
    const TCase cases[] = {{"UTC0", "2026-12-13 08:46:23 +0000 "},
                           {"CET-1", "2026-12-13 09:46:23 +0100 "},
                           {"IST-5:30", "2026-12-13 14:16:23 +0530 "},
                           {"EST5", "2026-12-13 03:46:23 -0500 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zone);
        const TEnvironment zone("TZ", c.Zone);
        ::tzset();
        TLogEntry entry;
        entry.Time = LocalLogTime(moment);
        EXPECT_EQ(FormatLogLine(entry).substr(0, 26), c.Start);
    }
    ::tzset();
}

class OperationLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder =
            fs::temp_directory_path() / ("vellcrest-oplog-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Folder;
};

TEST_F(OperationLogFileTest, TheLogLivesInTheStateFolderTheEnvironmentNames) {
    struct TCase {
        const char* StateHome;
        const char* Home;
        const char* Path;
    };
    const TCase cases[] = {
        {"/state", "/home/u", "/state/vellcrest/vellcrest.log"},
        {nullptr, "/home/u", "/home/u/.local/state/vellcrest/vellcrest.log"},
        {"", "/home/u", "/home/u/.local/state/vellcrest/vellcrest.log"},
        {"relative/state", "/home/u", "/home/u/.local/state/vellcrest/vellcrest.log"}, // XDG: ignored
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.StateHome ? c.StateHome : "(unset)") + " " +
                     (c.Home ? c.Home : "(unset)"));
        const TEnvironment state("XDG_STATE_HOME", c.StateHome);
        const TEnvironment home("HOME", c.Home);
        EXPECT_EQ(OperationLogPath(), c.Path);
    }
}

TEST_F(OperationLogFileTest, AppendsLinesCreatingTheFoldersForTheUserAlone) {
    const fs::path path = Folder / "state" / "vellcrest" / "vellcrest.log";
    const TOperationLogFile log(path.string());
    EXPECT_EQ(log.Append("first"), "");
    EXPECT_EQ(log.Append("second"), "");
    EXPECT_EQ(ReadText(path), "first\nsecond\n");
    EXPECT_EQ(fs::status(Folder / "state").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OperationLogFileTest, MovesAsideBeforeALineWouldPassTheLimitKeepingOneOldFile) {
    const fs::path path = Folder / "vellcrest.log";
    const fs::path old = Folder / "vellcrest.log.1";
    const TOperationLogFile log(path.string(), 20);
    EXPECT_EQ(log.Append("123456789"), ""); // 10 bytes
    EXPECT_EQ(log.Append("abcdefghi"), ""); // 20: exactly at the limit, still one file
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(log.Append("x"), "");
    EXPECT_EQ(ReadText(old), "123456789\nabcdefghi\n");
    EXPECT_EQ(ReadText(path), "x\n");
    EXPECT_EQ(log.Append("0123456789012345678"), ""); // 2 + 20 > 20: moves aside again
    EXPECT_EQ(ReadText(old), "x\n");
    EXPECT_EQ(ReadText(path), "0123456789012345678\n");
    // A line longer than the limit still gets written, alone in its file.
    EXPECT_EQ(log.Append(std::string(30, 'L')), "");
    EXPECT_EQ(ReadText(old), "0123456789012345678\n");
    EXPECT_EQ(ReadText(path), std::string(30, 'L') + "\n");
    EXPECT_EQ(log.Append("y"), "");
    EXPECT_EQ(ReadText(path), "y\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

TEST_F(OperationLogFileTest, AFolderThatCannotBeMadeGivesTheReasonAndWritesNothing) {
    // A file where the folder should be stops root as well as anybody else.
    std::ofstream(Folder / "state") << "not a folder";
    const TOperationLogFile log((Folder / "state" / "vellcrest" / "vellcrest.log").string());
    EXPECT_EQ(log.Append("line"), std::system_category().message(ENOTDIR));
    EXPECT_EQ(ReadText(Folder / "state"), "not a folder");
    EXPECT_NE(TOperationLogFile("").Append("line"), "");
    // The log file itself being a folder.
    fs::create_directories(Folder / "dir.log");
    EXPECT_EQ(TOperationLogFile((Folder / "dir.log").string()).Append("line"),
              std::system_category().message(EISDIR));
}

// Writers processes append Lines lines each to Path (moving it aside at RotateSize), all at once; every
// append must succeed.
void AppendFromSeveralProcesses(const fs::path& Path, uint64_t RotateSize, int Writers, int Lines,
                                const std::function<std::string(int Writer, int Line)>& LineText) {
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const TOperationLogFile log(Path.string(), RotateSize);
            int failures = 0;
            for (int i = 0; i < Lines; ++i)
                failures += log.Append(LineText(w, i)).empty() ? 0 : 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Programs logging at once lose and mix no line.
TEST_F(OperationLogFileTest, ProgramsLoggingAtOnceKeepEveryLineWhole) {
    const fs::path path = Folder / "vellcrest.log";
    constexpr int Writers = 4;
    constexpr int Lines = 200;
    AppendFromSeveralProcesses(path, 1 << 20, Writers, Lines, [](int Writer, int Line) {
        return "writer " + std::to_string(Writer) + " line " + std::to_string(Line) + std::string(40, '.');
    });
    std::istringstream text(ReadText(path));
    std::map<int, int> next;
    std::string line;
    int count = 0;
    while (std::getline(text, line)) {
        int writer = -1;
        int number = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &writer, &number), 2) << line;
        EXPECT_EQ(line.size(), line.find('.') + 40) << line;
        EXPECT_EQ(number, next[writer]++) << "lines of one writer out of order";
        ++count;
    }
    EXPECT_EQ(count, Writers * Lines);
}

// With a small limit the file moves aside many times while the others write: only whole lines are
// kept, and neither file passes the limit.
TEST_F(OperationLogFileTest, WritersMovingTheFileAsideKeepWholeLines) {
    const fs::path path = Folder / "vellcrest.log";
    AppendFromSeveralProcesses(path, 2000, 3, 300, [](int Writer, int Line) {
        return "w" + std::to_string(Writer) + " " + std::to_string(Line);
    });
    for (const fs::path& file : {path, fs::path(path.string() + ".1")}) {
        EXPECT_LE(fs::file_size(file), 2000u);
        std::istringstream text(ReadText(file));
        std::string line;
        while (std::getline(text, line)) {
            int writer = -1;
            int number = -1;
            EXPECT_EQ(std::sscanf(line.c_str(), "w%d %d", &writer, &number), 2) << line;
        }
    }
}

} // namespace
