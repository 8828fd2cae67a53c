// Building the nodes of TExprParserBase: every node is checked against the type rules as it is built.

#include "TExprParserBase.h"

#include "EFilterError.h"
#include "FieldTypeClass.h"
#include "FilterDateTime.h"
#include "FilterNumber.h"
#include "FilterText.h"

#include <algorithm>
#include <string>

using namespace filter_detail;

namespace {

// One message serves every type-rule failure. [[noreturn]] lets callers go on without an else.
[[noreturn]] void TypeMismatch() {
    throw EFilterError("Type mismatch in expression");
}

bool IsBoolean(const TExprNode* Node) {
    return Node->DataType == ftBoolean;
}
bool IsNumeric(const TExprNode* Node) {
    return IsNumericClass(Node->DataType);
}
bool IsString(const TExprNode* Node) {
    return IsStringClass(Node->DataType);
}
bool IsDateTime(const TExprNode* Node) {
    return IsDateTimeClass(Node->DataType);
}

// Takes the operand type with the greater NumericRank (Left on a tie), then widens ftSmallint and
// ftWord to ftInteger. So arithmetic on two small kinds yields ftInteger.
TFieldType HigherRanked(TFieldType Left, TFieldType Right) {
    const TFieldType Result = NumericRank(Right) > NumericRank(Left) ? Right : Left;
    return Result == ftSmallint || Result == ftWord ? ftInteger : Result;
}

} // namespace

// Every node is owned by Nodes; the returned pointer stays valid until Nodes.Clear. Leaves keep
// Depth 1.
TExprNode* TExprParserBase::NewNode(TExprNodeKind Kind, TFieldType Type) {
    auto Node = std::make_unique<TExprNode>();
    Node->Kind = Kind;
    Node->DataType = Type;
    return Nodes.Add(std::move(Node));
}

TExprNode* TExprParserBase::NewOperator(TExprOperator Operator, TFieldType Type, TExprNode* Left,
                                        TExprNode* Right) {
    TExprNode* Node = NewNode(TExprNodeKind::Operator, Type);
    Node->Operator = Operator;
    Node->Left = Left;
    Node->Right = Right;
    LinkChildren(Node);
    return Node;
}

// Depth is one more than the deepest child, checked each time a node is built. Example: "1+1" gets
// depth 2, so a chain of 1000 additions reaches 1001 and throws.
void TExprParserBase::LinkChildren(TExprNode* Node) {
    int Deepest = 0;
    auto Visit = [&Deepest](const TExprNode* Child) {
        if (Child != nullptr)
            Deepest = std::max(Deepest, Child->Depth);
    };
    Visit(Node->Left);
    Visit(Node->Right);
    for (const TExprNode* Arg : Node->Args)
        Visit(Arg);
    Node->Depth = Deepest + 1;
    if (Node->Depth > kMaxTreeDepth)
        throw EFilterError("Filter expression nested too deeply");
}

// Names resolve through the virtual LookupField. An unknown name throws with the name in the
// message.
TExprNode* TExprParserBase::MakeField(std::string_view Name) {
    const auto Field = LookupField(Name);
    if (!Field)
        throw EFilterError("Field '" + std::string(Name) + "' not found");
    TExprNode* Node = NewNode(TExprNodeKind::Field, Field->Type);
    Node->FieldIndex = Field->Index;
    Node->FieldIsBlob = IsBlobFieldType(Field->Type);
    return Node;
}

TExprNode* TExprParserBase::MakeNumber(std::string_view Text) {
    // ConvertNumber uses the tokenizer's separator, the one the locale set. Both members are
    // copied; Number.Type decides which one is read.
    const TNumberConstant Number = ConvertNumber(Text, GetDecimalSeparator());
    TExprNode* Node = NewNode(TExprNodeKind::Constant, Number.Type);
    Node->Value.Integer = Number.Integer;
    Node->Value.Float = Number.Float;
    return Node;
}

TExprNode* TExprParserBase::MakeString(std::string Text) {
    TExprNode* Node = NewNode(TExprNodeKind::Constant, ftString);
    const std::size_t Star = Text.find('*');
    // Counts UTF-8 characters, not bytes, before the first '*': 'AB*' gives 2, '*' gives 0, 'ABC'
    // gives -1.
    Node->PartialLength = Star == std::string::npos ? -1 : static_cast<int>(Utf8Length(Text.substr(0, Star)));
    Node->Literal = Text;
    Node->Value.Text = std::move(Text);
    return Node;
}

TExprNode* TExprParserBase::MakeBoolean(bool Value) {
    TExprNode* Node = NewNode(TExprNodeKind::Constant, ftBoolean);
    Node->Value.Boolean = Value;
    return Node;
}

void TExprParserBase::ConvertToDate(TExprNode* Constant) {
    // Reads Literal, which keeps the original text even after Value.Text is moved or cleared. The
    // constant stops being a string, so it also stops being a partial match.
    const TDateConstant Date = ConvertDateConstant(Constant->Literal, *Locale);
    Constant->DataType = Date.Type;
    Constant->PartialLength = -1;
    Constant->Value.Text.clear();
    // Follows the TExprValue encoding: ftDateTime goes in Float, and ftDate and ftTime in a
    // truncated Integer.
    if (Date.Type == ftDateTime)
        Constant->Value.Float = Date.Value;
    else
        Constant->Value.Integer = SafeTrunc(Date.Value);
}

TExprNode* TExprParserBase::MakeLogical(TExprOperator Operator, TExprNode* Left, TExprNode* Right) {
    // A null Right (NOT) is allowed; every operand present must be boolean.
    if (!IsBoolean(Left) || (Right != nullptr && !IsBoolean(Right)))
        TypeMismatch();
    return NewOperator(Operator, ftBoolean, Left, Right);
}

TExprNode* TExprParserBase::MakeComparison(TExprOperator Operator, TExprNode* Left, TExprNode* Right) {
    // Booleans compare only with = and <>; "TRUE < FALSE" is a mismatch.
    const bool BooleanEquality = IsBoolean(Left) && IsBoolean(Right) &&
                                 (Operator == TExprOperator::Equal || Operator == TExprOperator::NotEqual);
    // A string constant beside a date-like operand is converted first and not checked again. A
    // string field beside a date falls through and mismatches.
    if (IsDateTime(Left) && Right->IsStringConstant())
        ConvertToDate(Right);
    else if (Left->IsStringConstant() && IsDateTime(Right))
        ConvertToDate(Left);
    else if (!(IsNumeric(Left) && IsNumeric(Right)) && !(IsString(Left) && IsString(Right)) &&
             !(IsDateTime(Left) && IsDateTime(Right)) && !BooleanEquality)
        TypeMismatch();
    return NewOperator(Operator, ftBoolean, Left, Right);
}

TExprNode* TExprParserBase::MakeLike(TExprNode* Left, TExprNode* Right) {
    // Both sides must be strings; the pattern may be any string expression, not only a constant.
    if (!IsString(Left) || !IsString(Right))
        TypeMismatch();
    return NewOperator(TExprOperator::Like, ftBoolean, Left, Right);
}

TExprNode* TExprParserBase::MakeIn(TExprNode* Left, std::vector<TExprNode*> Items) {
    // Each item is checked against Left on its own. Only items are converted, never Left, so "'x'
    // IN (D)" with D a date field is a mismatch.
    for (TExprNode* Item : Items) {
        if (IsDateTime(Left) && Item->IsStringConstant())
            ConvertToDate(Item);
        else if (!(IsNumeric(Left) && IsNumeric(Item)) && !(IsString(Left) && IsString(Item)) &&
                 !(IsDateTime(Left) && IsDateTime(Item)) && !(IsBoolean(Left) && IsBoolean(Item)))
            TypeMismatch();
    }
    // Items are stored in Args with Right left null; Depth covers Left and every item.
    TExprNode* Node = NewNode(TExprNodeKind::Operator, ftBoolean);
    Node->Operator = TExprOperator::In;
    Node->Left = Left;
    Node->Args = std::move(Items);
    LinkChildren(Node);
    return Node;
}

TExprNode* TExprParserBase::MakeArithmetic(TExprOperator Operator, TExprNode* Left, TExprNode* Right) {
    const bool Subtract = Operator == TExprOperator::Subtract;
    TFieldType Result = ftUnknown;
    if (IsNumeric(Left) && IsNumeric(Right)) {
        // Divide always yields ftFloat, so an integer divided by an integer is ftFloat.
        Result = Operator == TExprOperator::Divide ? ftFloat : HigherRanked(Left->DataType, Right->DataType);
    } else if (IsString(Left) && IsString(Right) && Operator == TExprOperator::Add) {
        Result = ftString;
    } else if (Subtract && Left->IsStringConstant() && IsDateTime(Right)) {
        ConvertToDate(Left);
        Result = ftFloat;
    } else if (IsDateTime(Left) && (IsDateTime(Right) || IsNumeric(Right) || Right->IsStringConstant())) {
        if (Right->IsStringConstant()) {
            if (!Subtract)
                TypeMismatch();
            ConvertToDate(Right);
        }
        const TFieldType L = Left->DataType;
        const TFieldType R = Right->DataType;
        if (IsNumeric(Right))
            Result = !Subtract ? L : (L == ftDateTime ? ftFloat : ftInteger);
        else if (!Subtract)
            TypeMismatch();
        else
            Result = (L == R && L != ftDateTime) ? ftInteger : ftFloat;
        // Multiplying or dividing a date-like value always mismatches, even with a numeric Right.
        // A number plus a date reaches the final else and mismatches too.
        if (Operator == TExprOperator::Multiply || Operator == TExprOperator::Divide)
            TypeMismatch();
    } else {
        TypeMismatch();
    }
    return NewOperator(Operator, Result, Left, Right);
}

TExprNode* TExprParserBase::MakeFunction(TExprFunction Function, std::vector<TExprNode*> Args) {
    // Only literal integers qualify: "SUBSTRING(S, 1 + 1, 2)" mismatches because 1 + 1 is an
    // operator node.
    auto IsIntegerConstant = [](const TExprNode* Node) {
        return Node->Kind == TExprNodeKind::Constant && Node->DataType == ftInteger;
    };
    // This default is the result type of YEAR through SECOND.
    TFieldType Result = ftInteger;
    switch (Function) {
    case TExprFunction::Upper:
    case TExprFunction::Lower:
    case TExprFunction::Trim:
    case TExprFunction::TrimLeft:
    case TExprFunction::TrimRight:
        if (Args.size() != 1 || !IsString(Args[0]))
            TypeMismatch();
        Result = ftString;
        break;
    case TExprFunction::Substring:
        if (Args.size() != 3 || !IsString(Args[0]) || !IsIntegerConstant(Args[1]) ||
            !IsIntegerConstant(Args[2]))
            TypeMismatch();
        Result = ftString;
        break;
    case TExprFunction::Year:
    case TExprFunction::Month:
    case TExprFunction::Day:
        // A date part is required: ftTime is rejected here, as ftDate is for HOUR, MINUTE and
        // SECOND.
        if (Args.size() != 1 || (Args[0]->DataType != ftDate && Args[0]->DataType != ftDateTime))
            TypeMismatch();
        break;
    case TExprFunction::Hour:
    case TExprFunction::Minute:
    case TExprFunction::Second:
        if (Args.size() != 1 || (Args[0]->DataType != ftTime && Args[0]->DataType != ftDateTime))
            TypeMismatch();
        break;
    case TExprFunction::GetDate: {
        if (!Args.empty())
            TypeMismatch();
        // The moment of parsing, fixed for every row.
        TExprNode* Now = NewNode(TExprNodeKind::Constant, ftDateTime);
        Now->Value.Float = CurrentDateTimeValue();
        return Now;
    }
    }
    // Arguments are moved in only after validation, and Depth covers every argument.
    TExprNode* Node = NewNode(TExprNodeKind::Function, Result);
    Node->Function = Function;
    Node->Args = std::move(Args);
    LinkChildren(Node);
    return Node;
}
