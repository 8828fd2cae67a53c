#pragma once

#include <string>

// The search the main window remembers for the whole run: what the user typed and what is searched for.
struct TFindState {
    std::string Text;    // the search text as typed (UTF-8)
    std::u16string Data; // what is searched: Text itself, or for a hex search one byte value per unit
    bool IgnoreCase = true;
    bool Hex = false;
};
