// vellcrest-cli: the command-line front end over the chip database, the programmer and buffer files.
#include "CliCommands.h"
#include "CliDevices.h"
#include "CliOutput.h"
#include "ProgramVersion.h"
#include "TInterruptWatch.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>

namespace {

// With --json a script reads the failure from stdout too; the text and usage still go to stderr.
void PrintJsonError(const std::vector<std::string>& Words, const char* Message) {
    if (std::find(Words.begin(), Words.end(), "--json") != Words.end())
        PrintJsonLine(TJsonObject().Add("result", "error").Add("exit", ceUsage).Add("error", Message));
}

} // namespace

int main(int argc, char** argv) {
    TInterruptWatch interrupts; // before any thread starts
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> words(argv + 1, argv + argc);
    try {
        const TCliArguments arguments = ParseCliArguments(words);
        if (arguments.Has("--help")) {
            PrintCliUsage(stdout);
            return ceOk;
        }
        if (arguments.Has("--version")) {
            std::printf("vellcrest-cli %s\n", ProgramVersion);
            return ceOk;
        }
        return RunCliCommand(arguments, interrupts);
    } catch (const ECliNoSuchDevice& error) {
        ReportNoSuchDevice(error, std::find(words.begin(), words.end(), "--json") != words.end());
        return ceNoProgrammer;
    } catch (const ECliNothingFound& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        return ceNothingFound;
    } catch (const ECliUsage& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        PrintCliUsage(stderr);
        PrintJsonError(words, error.what());
        return ceUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        PrintJsonError(words, error.what());
        return ceUsage;
    }
}
