#pragma once

#include "NqFieldType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A field as the filter refers to it: its position in the record and its type.
struct TNqFilterField {
    int Index = -1;
    TFieldType Type = ftUnknown;
};

// The current row of a dataset, as seen by a filter parsed against it.
//
// The filter keeps field positions from FindField and reads values through them on every evaluation,
// so the field list must stay unchanged for as long as a parsed filter is used. Values are asked for
// with the accessor that matches the field's type:
//   integer kinds and ftLargeint -> IntegerValue, ftFloat and ftCurrency -> FloatValue,
//   ftBoolean -> BooleanValue, ftDate/ftTime/ftDateTime -> DateTimeValue (the stored encoding: a day
//   number, milliseconds since midnight, or day number * 86400000 + milliseconds),
//   strings and blob kinds -> StringValue (UTF-8; a blob's whole content as text).
// A null value reads as zero, false or the empty string.
class TNqFilterRecord {
public:
    virtual ~TNqFilterRecord() = default;

    // The field whose name equals Name ignoring case; nullopt when there is none.
    [[nodiscard]] virtual std::optional<TNqFilterField> FindField(std::string_view Name) const = 0;

    [[nodiscard]] virtual bool IsNull(int Field) = 0;
    [[nodiscard]] virtual std::int64_t IntegerValue(int Field) = 0;
    [[nodiscard]] virtual double FloatValue(int Field) = 0;
    [[nodiscard]] virtual bool BooleanValue(int Field) = 0;
    [[nodiscard]] virtual double DateTimeValue(int Field) = 0;
    [[nodiscard]] virtual std::string StringValue(int Field) = 0;
};
