#pragma once

#include <string>

class TCliHost;

// --chip SFDP: the chip in the socket described by its own parameter table, for a chip the database
// does not hold. The programmer must be open. Makes it the selected chip (Host.Chip, a blank buffer of
// its size) and says on stderr that it is no database chip; false, with the reason in Why, when the
// chip has no usable table.
bool SelectSfdpChip(TCliHost& Host, std::string& Why);

// Whether --chip names the chip's own parameter table rather than a database chip.
[[nodiscard]] bool NamesSfdpChip(const std::string& Chip);
