#pragma once

// The version the about box and "vellcrest-cli --version" show: the project's, which the Debian
// package and the desktop metadata carry too.
inline constexpr const char* ProgramVersion = VELLCREST_VERSION;
