// Time from starting the program to its main window shown and idle, offscreen, with the shipped
// DataBase.Dat and the emulated programmer in a temporary program folder; beside it the same for the
// smallest Qt main-window program. Each start is a fresh child process; the children stamp the moments
// of their start-up on a monotonic clock the parent also reads before it starts them. Goal: under 0.5 s.
//
// startup_bench --window FOLDER is the child: the program's own start-up, as its main() does it.
#include "StartupProbe.h"
#include "TDM.h"
#include "TFrmMain.h"
#include "TNqDBLoginForm.h"
#include "TVellcrestApplication.h"
#include "ToolbarIcons.h"

#include <QApplication>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Runs = 7;
constexpr double GoalMs = 500;

int RunWindow(int argc, char** argv, const QString& ProgramFolder) {
    Stamp("main");
    TVellcrestApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vellcrest"));
    application.setWindowIcon(ApplicationIcon());
    TNqDBLoginForm::Install();
    Stamp("application");
    TDM database(ProgramFolder.toStdString(), "");
    TFrmMain window(ProgramFolder, database);
    Stamp("window");
    TIdleProbe probe(window);
    window.show();
    return application.exec();
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The moments a child stamped, in milliseconds after the parent started it; empty when it failed.
std::map<std::string, double> StartChild(const std::vector<std::string>& Arguments,
                                         const std::string& ErrorLog) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ErrorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<char*> argv;
    for (const auto& argument : Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const double start = Now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; spawned == 0 && (n = read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};

    std::map<std::string, double> stamps;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            stamps[line.substr(0, blank)] = (std::stod(line.substr(blank + 1)) - start) / 1e6;
        at = end + 1;
    }
    if (stamps.count("idle") == 0)
        return {};
    return stamps;
}

struct TFigures {
    std::vector<double> ToIdle, Loading, Application, Window, ShowToIdle;
    int Failures = 0;

    void Add(const std::map<std::string, double>& Stamps) {
        if (Stamps.empty() || Stamps.count("main") == 0 || Stamps.count("application") == 0 ||
            Stamps.count("window") == 0) {
            ++Failures;
            return;
        }
        ToIdle.push_back(Stamps.at("idle"));
        Loading.push_back(Stamps.at("main"));
        Application.push_back(Stamps.at("application") - Stamps.at("main"));
        Window.push_back(Stamps.at("window") - Stamps.at("application"));
        ShowToIdle.push_back(Stamps.at("idle") - Stamps.at("window"));
    }
};

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

void Print(const char* Name, const TFigures& Figures, bool WithGoal) {
    if (Figures.ToIdle.empty()) {
        std::printf("%-10s every start failed (see the child's error log)\n", Name);
        return;
    }
    const double median = Median(Figures.ToIdle);
    const double longest = *std::max_element(Figures.ToIdle.begin(), Figures.ToIdle.end());
    const double shortest = *std::min_element(Figures.ToIdle.begin(), Figures.ToIdle.end());
    std::printf("%-10s start to idle window: median %6.1f ms  min %6.1f  max %6.1f", Name, median, shortest,
                longest);
    if (WithGoal)
        std::printf("  (goal < %.0f ms: %s)", GoalMs, median < GoalMs ? "met" : "missed");
    std::printf("\n%-10s   medians: loading to main() %.1f ms, application %.1f ms, window built %.1f ms, "
                "shown to idle %.1f ms%s\n",
                "", Median(Figures.Loading), Median(Figures.Application), Median(Figures.Window),
                Median(Figures.ShowToIdle),
                Figures.Failures > 0 ? (", " + std::to_string(Figures.Failures) + " failed starts").c_str()
                                     : "");
}

std::string SelfPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The program folder of a fresh installation: the database, the languages if built, a Config.ini that
// names the emulated programmer.
void MakeProgramFolder(const std::filesystem::path& Folder) {
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::filesystem::path database = SHIPPED_DATABASE;
    std::filesystem::copy_file(database, Folder / "DataBase.Dat");
    std::error_code ignored;
    if (std::filesystem::is_directory(database.parent_path() / "Languages"))
        std::filesystem::copy(database.parent_path() / "Languages", Folder / "Languages",
                              std::filesystem::copy_options::recursive, ignored);
    std::ofstream(Folder / "Config.ini") << "[Config]\nDriverDLL=" CH341SIM_PATH "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return RunWindow(argc, argv, QString::fromLocal8Bit(argv[2]));

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vellcrest-startup-" + std::to_string(getpid()));
    try {
        MakeProgramFolder(folder);
    } catch (const std::exception& error) {
        std::printf("startup_bench: cannot make the program folder: %s\n", error.what());
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string errorLog = (folder / "children.log").string();
    const std::string programFolder = folder.string() + "/";

    TFigures program, minimal;
    for (int run = 0; run < Runs; ++run) {
        program.Add(StartChild({SelfPath(), "--window", programFolder}, errorLog));
        minimal.Add(StartChild({STARTUP_MINIMAL_PATH}, errorLog));
    }
    std::printf("startup_bench: %d starts each, offscreen, fresh processes\n", Runs);
    Print("vellcrest", program, true);
    Print("minimal", minimal, false);
    if (program.Failures > 0 || minimal.Failures > 0) {
        std::ifstream log(errorLog);
        std::printf("children's error output:\n%s\n",
                    std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
