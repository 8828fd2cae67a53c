#pragma once

// One field of an open dataset: its definition and the value of the dataset's current row (or, while
// editing, of the row being edited). Without a current row a field reads as empty text, 0 or false.
// Setting a value needs the dataset in edit or insert state.

#include "NqBytes.h"
#include "NqTableDefs.h"
#include "NqValue.h"

#include <cstdint>
#include <string>
#include <string_view>

class TNqEDataSet;

class TNqField {
public:
    TNqField(TNqEDataSet& dataSet, TNqFieldDef def, int index)
        : FDataSet(dataSet), FDef(std::move(def)), FIndex(index) {}
    TNqField(const TNqField&) = delete;
    TNqField& operator=(const TNqField&) = delete;

    [[nodiscard]] const std::string& FieldName() const { return FDef.Name; }
    [[nodiscard]] TFieldType DataType() const { return FDef.FieldType; }
    // Characters of a string field, 0 for other types.
    [[nodiscard]] int Size() const { return IsStringFieldType(FDef.FieldType) ? FDef.FieldSize : 0; }
    // Position in the dataset's fields, from 0.
    [[nodiscard]] int Index() const { return FIndex; }
    [[nodiscard]] bool IsBlob() const { return IsBlobFieldType(FDef.FieldType); }
    [[nodiscard]] const TNqFieldDef& Def() const { return FDef; }

    [[nodiscard]] std::string AsString() const;
    [[nodiscard]] std::int32_t AsInteger() const;
    [[nodiscard]] std::int64_t AsLargeint() const;
    [[nodiscard]] double AsFloat() const;
    [[nodiscard]] bool AsBoolean() const;
    // A blob's content, or a field's decoded slot bytes.
    [[nodiscard]] TBytes AsBytes() const;
    // The value in the type that suits the field: integer kinds as integers, floats, booleans, text.
    [[nodiscard]] TNqValue Value() const;

    void SetAsString(std::string_view text);
    void SetAsInteger(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    // A blob's new content, or a field's slot bytes (exactly its slot size).
    void SetAsBytes(const TBytes& bytes);
    void SetValue(const TNqValue& value);

private:
    [[nodiscard]] const std::uint8_t* Slot() const;
    [[nodiscard]] TBytes Content() const;

    TNqEDataSet& FDataSet;
    TNqFieldDef FDef;
    int FIndex;
};
