#pragma once

// The nqdb command line: create, add-table, info, tables, dump, import, delete, update. Returns the exit
// status: 0 done, 1 the engine refused (its message on err), 2 a usage error.

#include <iosfwd>
#include <string>
#include <vector>

[[nodiscard]] int RunNqdb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
