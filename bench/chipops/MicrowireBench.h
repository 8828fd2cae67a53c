#pragma once

// Prints the 93C66 rows of the bench, on the emulated programmer at SimLibrary.
void MicrowireRows(const char* SimLibrary);
