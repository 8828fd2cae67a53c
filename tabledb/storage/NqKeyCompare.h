#pragma once

// How index keys compare: numbers by value, strings by the process locale's collation (folded to
// lower case for a case-insensitive index), dates and times by their stored numbers.

#include "NqBytes.h"
#include "NqTableDefs.h"

#include <locale.h>

namespace nqkey_detail {

struct TCompareRule {
    bool CaseInsensitive = false;
    // The stored string matches when it starts with the key's text.
    bool Partial = false;
};

// -1, 0 or 1 as key sorts before, with or after stored. Both are decoded values of the field: its
// slot bytes, or a blob's content.
[[nodiscard]] int CompareFieldValues(const TNqFieldDef& def, const TBytes& key, const TBytes& stored,
                                     const TCompareRule& rule, locale_t locale);

// A value as text for messages: strings as their characters, numbers in decimal, booleans
// "True"/"False", dates and times in their text forms.
[[nodiscard]] std::string ValueText(const TNqFieldDef& def, const TBytes& value);

} // namespace nqkey_detail
