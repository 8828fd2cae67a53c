/*
 * Answers the filter's questions about the row the dataset's FActive points at, looking fields up
 * by index. Without a row, numeric values read as 0.
 */
#include "NqRowFilterRecord.h"

#include "NqSlotCodec.h"
#include "NqValue.h"

namespace nqdataset_detail {

std::optional<TNqFilterField> TRowFilterRecord::FindField(std::string_view name) const {
    const TNqField* field = FDataSet.FindField(std::string(name));
    if (field == nullptr)
        return std::nullopt;
    return TNqFilterField{field->Index(), field->DataType()};
}

// Any field counts as null exactly when there is no row, so within a row no field is ever null.
bool TRowFilterRecord::IsNull(int) {
    return !FDataSet.ActiveRow().HasRow;
}

std::int64_t TRowFilterRecord::IntegerValue(int field) {
    const std::uint8_t* slot = FDataSet.FieldSlot(field);
    return slot ? SlotInteger(FDataSet.Fields(field).Def(), slot) : 0;
}

double TRowFilterRecord::FloatValue(int field) {
    const std::uint8_t* slot = FDataSet.FieldSlot(field);
    return slot ? SlotFloat(FDataSet.Fields(field).Def(), slot) : 0.0;
}

bool TRowFilterRecord::BooleanValue(int field) {
    return IntegerValue(field) != 0;
}

// Date-times are read as their float slot value.
double TRowFilterRecord::DateTimeValue(int field) {
    return FloatValue(field);
}

std::string TRowFilterRecord::StringValue(int field) {
    return FDataSet.Fields(field).AsString();
}

} // namespace nqdataset_detail
