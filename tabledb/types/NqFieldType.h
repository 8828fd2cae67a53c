#pragma once

// Field type codes of the table database. The numeric values are stored in every FieldEntry of a file,
// so they must never change.

#include "AsciiText.h"

#include <cstdint>
#include <optional>
#include <string_view>

enum TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftFixedChar = 23,
    ftLargeint = 25,
    ftOraBlob = 30,
    ftOraClob = 31,
};

namespace nqfieldtype_detail {
struct TFieldTypeName {
    TFieldType Type;
    std::string_view Name;
};
inline constexpr TFieldTypeName kFieldTypeNames[] = {
    {ftString, "ftString"},       {ftSmallint, "ftSmallint"},
    {ftInteger, "ftInteger"},     {ftWord, "ftWord"},
    {ftBoolean, "ftBoolean"},     {ftFloat, "ftFloat"},
    {ftCurrency, "ftCurrency"},   {ftDate, "ftDate"},
    {ftTime, "ftTime"},           {ftDateTime, "ftDateTime"},
    {ftAutoInc, "ftAutoInc"},     {ftBlob, "ftBlob"},
    {ftMemo, "ftMemo"},           {ftGraphic, "ftGraphic"},
    {ftFmtMemo, "ftFmtMemo"},     {ftParadoxOle, "ftParadoxOle"},
    {ftDBaseOle, "ftDBaseOle"},   {ftTypedBinary, "ftTypedBinary"},
    {ftFixedChar, "ftFixedChar"}, {ftLargeint, "ftLargeint"},
    {ftOraBlob, "ftOraBlob"},     {ftOraClob, "ftOraClob"},
};
} // namespace nqfieldtype_detail

// True for the codes a table may use; any other code makes the table unusable.
[[nodiscard]] constexpr bool IsSupportedFieldType(int code) {
    for (const auto& entry : nqfieldtype_detail::kFieldTypeNames)
        if (entry.Type == code)
            return true;
    return false;
}

[[nodiscard]] constexpr bool IsBlobFieldType(TFieldType type) {
    return (type >= ftBlob && type <= ftTypedBinary) || type == ftOraBlob || type == ftOraClob;
}

[[nodiscard]] constexpr bool IsStringFieldType(TFieldType type) {
    return type == ftString || type == ftFixedChar;
}

// Bytes a value of this type occupies in a record; strings hold fieldSize characters plus a NUL.
// 0 for an unsupported type.
[[nodiscard]] constexpr std::int64_t FieldSlotSize(TFieldType type, std::int32_t fieldSize) {
    switch (type) {
    case ftString:
    case ftFixedChar:
        return std::int64_t{fieldSize} + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
        return 8;
    default:
        return IsBlobFieldType(type) ? 20 : 0;
    }
}

// "ftString" etc.; empty for an unknown code.
[[nodiscard]] constexpr std::string_view FieldTypeName(TFieldType type) {
    for (const auto& entry : nqfieldtype_detail::kFieldTypeNames)
        if (entry.Type == type)
            return entry.Name;
    return {};
}

// Accepts the name with or without its "ft" prefix, in any case ("String", "ftinteger").
[[nodiscard]] constexpr std::optional<TFieldType> FieldTypeFromName(std::string_view name) {
    for (const auto& entry : nqfieldtype_detail::kFieldTypeNames)
        if (ascii::SameText(name, entry.Name) || ascii::SameText(name, entry.Name.substr(2)))
            return entry.Type;
    return std::nullopt;
}
