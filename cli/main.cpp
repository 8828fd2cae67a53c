// vellcrest-cli: the command-line front end over the chip database, the programmer and buffer files.
#include "CliCommands.h"
#include "ProgramVersion.h"

#include <clocale>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        const TCliArguments arguments = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (arguments.Has("--help")) {
            PrintCliUsage(stdout);
            return ceOk;
        }
        if (arguments.Has("--version")) {
            std::printf("vellcrest-cli %s\n", ProgramVersion);
            return ceOk;
        }
        return RunCliCommand(arguments);
    } catch (const ECliNothingFound& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        return ceNothingFound;
    } catch (const ECliUsage& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        PrintCliUsage(stderr);
        return ceUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellcrest-cli: %s\n", error.what());
        return ceUsage;
    }
}
