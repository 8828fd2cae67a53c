#pragma once

#include <string>
#include <vector>

// Where the driver library named in the configuration is looked for. The name is tried as given
// (an absolute path, or a file in one of the folders, in order). A name ending in ".DLL" (any case)
// that is not found that way is taken as the Windows name of a driver and mapped to its Linux
// library: "USBIOX.DLL" -> "libusbiox.so", "CH341SIM.DLL" -> "libch341sim.so", searched the same way
// and finally through the dynamic loader's own search path.
[[nodiscard]] std::string MapDriverName(const std::string& FileName);

// The path to hand to dlopen: an existing file when one was found, else the mapped bare name.
[[nodiscard]] std::string ResolveDriverPath(const std::string& FileName,
                                            const std::vector<std::string>& Folders);
