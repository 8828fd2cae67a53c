#pragma once

// Runs nqdb in the test's process and keeps what it printed.

#include "NqdbCommand.h"

#include <sstream>
#include <string>
#include <vector>

struct TRun {
    int Status;
    std::string Out, Err;
};

inline TRun Nqdb(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunNqdb(args, out, err);
    return {status, out.str(), err.str()};
}
