#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The command line: global options, the command and its words, and the command's options.
class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A chip named on the command line that the chip database does not hold.
class ECliNothingFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCliArguments {
    std::string Command;
    std::vector<std::string> Words;            // after the command
    std::map<std::string, std::string> Values; // --name VALUE
    std::set<std::string> Flags;               // --name

    [[nodiscard]] bool Has(const std::string& Name) const { return Flags.count(Name) || Values.count(Name); }
    [[nodiscard]] std::string Value(const std::string& Name, const std::string& Default = {}) const {
        const auto it = Values.find(Name);
        return it == Values.end() ? Default : it->second;
    }
};

// Options that take a value; every other "--name" is a flag. Throws ECliUsage for an unknown option or
// a missing value.
[[nodiscard]] TCliArguments ParseCliArguments(const std::vector<std::string>& Arguments);
