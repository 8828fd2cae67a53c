#include "THexPrintOptions.h"

#include "EHexEditor.h"

void THexPrintOptions::SetFlags(THexPrintFlags value) {
    if ((value & ~AllFlags) != 0)
        throw EHexEditor(hexdetail::FormatMessage("Invalid print flags %u", static_cast<unsigned>(value)));
    Flags_ = value;
}
