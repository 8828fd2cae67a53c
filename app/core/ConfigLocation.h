#pragma once

#include <string>

// Where Config.ini lives: in the program's folder when the user may write there (a portable copy),
// otherwise in $XDG_CONFIG_HOME/vellcrest/ (~/.config/vellcrest/), created when missing.
// ProgramFolder ends with '/'; so does the result.
[[nodiscard]] std::string ConfigFolder(const std::string& ProgramFolder);

// The folder of the running executable, with a trailing '/'.
[[nodiscard]] std::string ExecutableFolder();
