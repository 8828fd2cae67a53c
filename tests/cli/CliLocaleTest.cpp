// The language of vellcrest-cli's texts: --lang, else Language of Config.ini, else the locale when a
// language file fits it, else Chinese. Each case runs a copy of the program in a folder of its own, so
// that Config.ini and the language folder are the test's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CliLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() / ("vellcrest-cli-locale-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "Languages");
        fs::copy_file(CLI_PATH, Folder / "vellcrest-cli");
        for (const char* file : {"English.ini", "Russian.ini"})
            fs::copy_file(fs::path(LANGUAGES_DIR) / file, Folder / "Languages" / file);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // The status line of a run with a driver that cannot load: the texts alone, in the language chosen.
    std::string StatusLine(const std::string& Environment, const std::string& Arguments) {
        const auto out = Folder / "out.txt";
        const std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG " + Environment + " '" +
                                    (Folder / "vellcrest-cli").string() +
                                    "' status --driver /nonexistent.so " + Arguments + " >'" + out.string() +
                                    "' 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << command;
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }

    fs::path Folder;
};

TEST_F(CliLocaleTest, TheLanguageComesFromLangElseConfigElseTheLocaleElseChinese) {
    const std::string chinese = "设备连接状态: 未连接.";
    const std::string english = "Programmer: not connected.";
    const std::string russian = "Программатор: не подключён.";
    struct TCase {
        const char* Config; // nullptr: no Config.ini at all
        const char* Environment;
        const char* Arguments;
        const std::string& Expected;
    };
    const TCase cases[] = {
        {nullptr, "", "", chinese},
        {nullptr, "LANG=C.UTF-8", "", chinese},
        {nullptr, "LANG=ru_RU.UTF-8", "", russian},
        {nullptr, "LANG=en_GB.UTF-8", "", english},
        {nullptr, "LANG=de_DE.UTF-8", "", chinese},
        {nullptr, "LANG=ru_RU.UTF-8 LC_MESSAGES=en_US.UTF-8", "", english},
        {nullptr, "LANG=ru_RU.UTF-8 LC_MESSAGES=de_DE.UTF-8 LC_ALL=en_US.UTF-8", "", english},
        {"[Config]\nDriverDLL=USBIOX.DLL\n", "LANG=ru_RU.UTF-8", "", russian},
        {"[Config]\nLanguage=1033\n", "LANG=ru_RU.UTF-8", "", english},
        {"[Config]\nLanguage=2052\n", "LANG=ru_RU.UTF-8", "", chinese},
        {nullptr, "LANG=ru_RU.UTF-8", "--lang 1033", english},
        {nullptr, "LANG=ru_RU.UTF-8", "--lang 2052", chinese},
        {"[Config]\nLanguage=1033\n", "LANG=en_US.UTF-8", "--lang 1049", russian},
    };
    for (const auto& c : cases) {
        fs::remove(Folder / "Config.ini");
        if (c.Config != nullptr)
            std::ofstream(Folder / "Config.ini") << c.Config;
        EXPECT_EQ(StatusLine(c.Environment, c.Arguments), c.Expected)
            << (c.Config ? c.Config : "no Config.ini\n") << c.Environment << " " << c.Arguments;
    }
}

} // namespace
