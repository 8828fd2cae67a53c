#pragma once

#include <string>

// The folder of the running executable, with a trailing '/'.
[[nodiscard]] std::string ExecutableFolder();
