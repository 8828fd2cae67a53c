#pragma once

// A field value outside a row: what LocateRow looks for and LookupRow returns.

#include "NqBytes.h"
#include "NqTableDefs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// Text is UTF-8 (a blob's content as it is).
using TNqValue = std::variant<std::int64_t, double, bool, std::string>;

// The value converted to the field's slot encoding (a blob's content for a blob field). Text is read
// in the field's text form; a text that is no value of the field's type fails with a conversion error.
[[nodiscard]] TBytes FieldValueBytes(const TNqFieldDef& def, const TNqValue& value);

// Conversions into a field's slot encoding.
[[nodiscard]] TBytes SlotFromText(const TNqFieldDef& def, std::string_view text);
[[nodiscard]] TBytes SlotFromInteger(const TNqFieldDef& def, std::int64_t value);
[[nodiscard]] TBytes SlotFromFloat(const TNqFieldDef& def, double value);
[[nodiscard]] TBytes SlotFromBoolean(const TNqFieldDef& def, bool value);
// A blob's content from text: memo kinds in the ANSI code page, other blobs byte for byte.
[[nodiscard]] TBytes BlobFromText(const TNqFieldDef& def, std::string_view text);
[[nodiscard]] std::string TextOfBlob(const TNqFieldDef& def, const TBytes& content);

// Values of a decoded slot.
[[nodiscard]] double SlotFloat(const TNqFieldDef& def, const std::uint8_t* slot);
[[nodiscard]] TNqValue SlotValue(const TNqFieldDef& def, const std::uint8_t* slot);

// Decimal text as an integer; fails with "'%s' is not a valid integer value".
[[nodiscard]] std::int64_t TextToInteger(std::string_view text);
// The default value of a field in a new row: zero, except today for a date, the current time for a
// time, 1899-12-30 00:00 for a date and time.
[[nodiscard]] TBytes NewRowSlot(const TNqFieldDef& def);
