/*
 * Copies the current row's value of a field into its node, choosing the record accessor by the
 * node's data type so that the value lands in the TExprValue member the evaluator reads for that
 * type.
 */
#include "TFilterParser.h"

#include "FieldTypeClass.h"
#include "FilterDateTime.h"

void TFilterParser::LoadFieldValue(TExprNode& Node) {
    using namespace filter_detail;
    const int Field = Node.FieldIndex;
    TExprValue& Value = Node.Value;
    const TFieldType Type = Node.DataType;
    // A null resets every member, so no value from the previous row remains.
    if (Record.IsNull(Field)) {
        Value.Integer = 0;
        Value.Float = 0.0;
        Value.Boolean = false;
        Value.Text.clear();
        return;
    }
    if (IsWholeNumber(Type))
        Value.Integer = Record.IntegerValue(Field);
    else if (IsFloatClass(Type))
        Value.Float = Record.FloatValue(Field);
    else if (Type == ftBoolean)
        Value.Boolean = Record.BooleanValue(Field);
    else if (Type == ftDate || Type == ftTime)
        Value.Integer = SafeTrunc(Record.DateTimeValue(Field));
    else if (Type == ftDateTime)
        Value.Float = Record.DateTimeValue(Field);
    else
        Value.Text = Record.StringValue(Field);
}
