#pragma once

#include <string>

// Where Config.ini lives: in the program's folder when the user may write there (a portable copy),
// otherwise in $XDG_CONFIG_HOME/vellcrest/ (~/.config/vellcrest/), created when missing.
// ProgramFolder ends with '/'; so does the result.
[[nodiscard]] std::string ConfigFolder(const std::string& ProgramFolder);

// The folder of the running executable, with a trailing '/'.
[[nodiscard]] std::string ExecutableFolder();

// Where a file or folder shipped with the program is: in the program's folder when it is there (a
// portable copy or the build tree), else in the installed data folder.
[[nodiscard]] std::string DataLocation(const std::string& ProgramFolder, const std::string& InstalledFolder,
                                       const std::string& Name);

// The installed data folder (DataBase.Dat, Languages/) and driver folder of a program that runs from
// ProgramFolder: share/vellcrest and lib/vellcrest under the prefix it runs from, else the folders the
// build was configured for.
[[nodiscard]] std::string InstalledDataFolder(const std::string& ProgramFolder);
[[nodiscard]] std::string InstalledDriverFolder(const std::string& ProgramFolder);
