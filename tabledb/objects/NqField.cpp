/*
 * Reads and writes one field of the row the dataset's FActive points at, by asking the dataset for
 * the field's decoded slot bytes or blob content and converting them with the slot codec to the
 * requested type. Writes encode the value into slot bytes or blob content and hand them to
 * SetFieldSlot or SetFieldBlob, which require edit or insert state. A null slot means there is no
 * row, and numeric reads then give 0.
 */
#include "NqField.h"

#include "NqEDataSet.h"
#include "NqError.h"
#include "NqSlotCodec.h"

#include <cmath>
#include <limits>

const std::uint8_t* TNqField::Slot() const {
    return FDataSet.FieldSlot(FIndex);
}

TBytes TNqField::Content() const {
    return FDataSet.FieldBlob(FIndex);
}

std::string TNqField::AsString() const {
    if (IsBlob())
        return TextOfBlob(FDef, Content());
    const std::uint8_t* slot = Slot();
    return slot ? SlotText(FDef, slot) : std::string();
}

std::int64_t TNqField::AsLargeint() const {
    if (IsBlob())
        throw ENqDBError("Cannot access field '" + FDef.Name + "' as type Integer");
    const std::uint8_t* slot = Slot();
    if (slot == nullptr)
        return 0;
    switch (FDef.FieldType) {
    case ftString:
    case ftFixedChar:
        // String fields are parsed as integer text.
        return TextToInteger(SlotText(FDef, slot));
    case ftFloat:
    case ftCurrency:
    case ftDateTime: {
        const double value = SlotFloat(FDef, slot);
        // 9.2e18 stays below the largest int64 (about 9.22e18), so llround cannot overflow.
        // llround sends 2.5 to 3 and -2.5 to -3.
        if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
            throw ENqDBError("Cannot access field '" + FDef.Name + "' as type Integer");
        return std::llround(value);
    }
    case ftBoolean:
        return SlotInteger(FDef, slot) != 0 ? 1 : 0;
    default:
        return SlotInteger(FDef, slot);
    }
}

std::int32_t TNqField::AsInteger() const {
    const std::int64_t value = AsLargeint();
    // For fields other than ftLargeint, a value outside the 32-bit range, such as 3000000000,
    // fails with the field's text in the message.
    if (FDef.FieldType != ftLargeint && (value < std::numeric_limits<std::int32_t>::min() ||
                                         value > std::numeric_limits<std::int32_t>::max()))
        throw ENqDBError("'" + AsString() + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

double TNqField::AsFloat() const {
    if (IsBlob())
        throw ENqDBError("Cannot access field '" + FDef.Name + "' as type Float");
    const std::uint8_t* slot = Slot();
    if (slot == nullptr)
        return 0;
    if (IsStringFieldType(FDef.FieldType)) {
        const std::string text = SlotText(FDef, slot);
        // Text is parsed through a temporary float definition with an 8-byte slot, so it follows
        // the codec's float rules.
        const TNqFieldDef floatDef{FDef.Name, ftFloat, 0, 0, 0, 8};
        return SlotFloat(floatDef, SlotFromText(floatDef, text).data());
    }
    return SlotFloat(FDef, slot);
}

bool TNqField::AsBoolean() const {
    if (FDef.FieldType == ftBoolean) {
        const std::uint8_t* slot = Slot();
        return slot != nullptr && SlotInteger(FDef, slot) != 0;
    }
    if (IsStringFieldType(FDef.FieldType)) {
        const std::uint8_t* slot = Slot();
        if (slot == nullptr)
            return false;
        // The same approach applies here, using a temporary boolean definition with a 2-byte slot.
        const TNqFieldDef boolDef{FDef.Name, ftBoolean, 0, 0, 0, 2};
        return SlotInteger(boolDef, SlotFromText(boolDef, SlotText(FDef, slot)).data()) != 0;
    }
    throw ENqDBError("Cannot access field '" + FDef.Name + "' as type Boolean");
}

TBytes TNqField::AsBytes() const {
    if (IsBlob())
        return Content();
    const std::uint8_t* slot = Slot();
    if (slot == nullptr)
        return TBytes(static_cast<std::size_t>(FDef.SlotSize), 0);
    return TBytes(slot, slot + FDef.SlotSize);
}

TNqValue TNqField::Value() const {
    if (IsBlob())
        return AsString();
    const std::uint8_t* slot = Slot();
    if (slot == nullptr)
        return IsStringFieldType(FDef.FieldType) ? TNqValue(std::string()) : TNqValue(std::int64_t{0});
    return SlotValue(FDef, slot);
}

void TNqField::SetAsString(std::string_view text) {
    if (IsBlob())
        FDataSet.SetFieldBlob(FIndex, BlobFromText(FDef, text));
    else
        FDataSet.SetFieldSlot(FIndex, SlotFromText(FDef, text));
}

void TNqField::SetAsInteger(std::int64_t value) {
    FDataSet.SetFieldSlot(FIndex, SlotFromInteger(FDef, value));
}

void TNqField::SetAsFloat(double value) {
    FDataSet.SetFieldSlot(FIndex, SlotFromFloat(FDef, value));
}

void TNqField::SetAsBoolean(bool value) {
    FDataSet.SetFieldSlot(FIndex, SlotFromBoolean(FDef, value));
}

void TNqField::SetAsBytes(const TBytes& bytes) {
    if (IsBlob()) {
        FDataSet.SetFieldBlob(FIndex, bytes);
        return;
    }
    // Passing 4 bytes for an 8-byte slot fails here, before the dataset is touched.
    if (static_cast<std::int64_t>(bytes.size()) != FDef.SlotSize)
        throw ENqDBError("Value of field '" + FDef.Name + "' has " + std::to_string(bytes.size()) +
                         " bytes, its slot " + std::to_string(FDef.SlotSize));
    FDataSet.SetFieldSlot(FIndex, bytes);
}

void TNqField::SetValue(const TNqValue& value) {
    if (IsBlob())
        FDataSet.SetFieldBlob(FIndex, FieldValueBytes(FDef, value));
    else
        FDataSet.SetFieldSlot(FIndex, FieldValueBytes(FDef, value));
}
