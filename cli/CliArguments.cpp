#include "CliArguments.h"

namespace {

const std::set<std::string> ValueOptions{"--driver", "--db",    "--lang",  "--chip", "--manufacturer",
                                         "--family", "--steps", "--size",  "--fill", "--range",
                                         "--org",    "--write", "--device"};
const std::set<std::string> FlagOptions{"--no-verify",       "--fast-read", "--aai",       "--help",
                                        "--version",         "--json",      "--quiet",     "--verbose",
                                        "--force",           "--smart",     "--unprotect", "--reprotect",
                                        "--lock-permanently"};

} // namespace

TCliArguments ParseCliArguments(const std::vector<std::string>& Arguments) {
    TCliArguments parsed;
    for (size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& arg = Arguments[i];
        if (arg.rfind("--", 0) == 0) {
            if (ValueOptions.count(arg)) {
                if (i + 1 >= Arguments.size())
                    throw ECliUsage(arg + " needs a value");
                parsed.Values[arg] = Arguments[++i];
            } else if (FlagOptions.count(arg)) {
                parsed.Flags.insert(arg);
            } else {
                throw ECliUsage("unknown option " + arg);
            }
        } else if (arg == "-h") {
            parsed.Flags.insert("--help");
        } else if (arg == "-v") {
            parsed.Flags.insert("--verbose");
        } else if (parsed.Command.empty()) {
            parsed.Command = arg;
        } else {
            parsed.Words.push_back(arg);
        }
    }
    return parsed;
}
