#pragma once

#include <string>

// The bytes of a typed character in the ANSI code page the program's data uses (Windows-936, the code
// page of the chip tools this editor serves): one byte, two for a double-byte character, none when the
// code page has no such character.
[[nodiscard]] std::string AnsiBytesOf(char16_t ch);
