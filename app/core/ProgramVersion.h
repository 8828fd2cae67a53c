#pragma once

// The version the about box and "vellcrest-cli --version" show.
inline constexpr const char* ProgramVersion = "1.13";
