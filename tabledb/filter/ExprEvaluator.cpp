/*
 * Evaluates a filter expression tree in place: each node writes its result into the member of its
 * Value selected by its DataType, which is already set before evaluation. EvaluateCondition stores
 * the options, evaluates the root and turns its value into true or false. Evaluate dispatches on
 * the node kind, and operators and functions evaluate their children first; And, Or and In can
 * stop early. Every comparison goes through Compare, which returns a partial ordering. The string
 * comparison and Like reuse the LeftText and RightText buffers.
 */
#include "ExprEvaluator.h"

#include "FieldTypeClass.h"
#include "FilterDateTime.h"
#include "FilterNumber.h"
#include "FilterText.h"

#include <algorithm>
#include <cmath>

namespace filter_detail {
namespace {

// Day numbers far outside any calendar are clamped before the calendar arithmetic.
constexpr std::int64_t kDayLimit = 4'000'000'000'000LL;

// Whole-number nodes hold Value.Integer; other numeric nodes hold Value.Float.
double AsDouble(const TExprNode& Node) {
    return IsWholeNumber(Node.DataType) ? static_cast<double>(Node.Value.Integer) : Node.Value.Float;
}

std::int64_t AsWhole(const TExprNode& Node) {
    return IsWholeNumber(Node.DataType) ? Node.Value.Integer : SafeTrunc(Node.Value.Float);
}

// Keeps the low 32 bits as a signed value: 0x80000000 becomes -2147483648, and 0x100000001 becomes
// 1.
std::int64_t Wrap32(std::uint64_t Value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value));
}

// A date/time value in milliseconds on one scale: dates at their midnight, times as they are.
double Milliseconds(const TExprNode& Node) {
    // A date is a day number and a time a millisecond count, so date 2 becomes 2 × kMsPerDay. A
    // date and time is already in milliseconds.
    if (Node.DataType == ftDate)
        return static_cast<double>(Node.Value.Integer) * static_cast<double>(kMsPerDay);
    if (Node.DataType == ftTime)
        return static_cast<double>(Node.Value.Integer);
    return Node.Value.Float;
}

// For a date and time, floor makes a value just below 0 fall on day -1 rather than day 0.
std::int64_t DayOf(const TExprNode& Node) {
    const std::int64_t Day =
        Node.DataType == ftDate ? Node.Value.Integer : SafeTrunc(std::floor(Node.Value.Float / kMsPerDay));
    return std::clamp(Day, -kDayLimit, kDayLimit);
}

std::int64_t TimeOfDay(const TExprNode& Node) {
    const std::int64_t Ms =
        Node.DataType == ftTime ? Node.Value.Integer : SafeTrunc(std::floor(Node.Value.Float));
    // FloorMod keeps the result in 0 to kMsPerDay - 1, so -1 ms gives kMsPerDay - 1.
    return FloorMod(Ms, kMsPerDay);
}

// Two times or two date-and-time values are equal when less than a second apart.
std::partial_ordering WithinASecond(double Left, double Right) {
    // NaN leaves the pair unordered, so Equal does not hold.
    if (std::isnan(Left) || std::isnan(Right))
        return std::partial_ordering::unordered;
    // For example, 5000 and 5999 are equivalent, while 5000 and 6000 are ordered.
    if (std::fabs(Left - Right) < 1000.0)
        return std::partial_ordering::equivalent;
    return Left <=> Right;
}

std::partial_ordering CompareDates(const TExprNode& Left, const TExprNode& Right) {
    const TFieldType L = Left.DataType;
    const TFieldType R = Right.DataType;
    // A time compares only with another time; against a date, or a date and time, it is unordered.
    if (L == ftTime || R == ftTime) {
        if (L != R)
            return std::partial_ordering::unordered;
        return WithinASecond(static_cast<double>(Left.Value.Integer),
                             static_cast<double>(Right.Value.Integer));
    }
    // A date against a date and time compares whole days, so any moment of that day equals the
    // date.
    if (L == ftDate || R == ftDate)
        return DayOf(Left) <=> DayOf(Right);
    return WithinASecond(Left.Value.Float, Right.Value.Float);
}

std::partial_ordering CompareNumbers(const TExprNode& Left, const TExprNode& Right) {
    const bool LeftWhole = IsWholeNumber(Left.DataType);
    const bool RightWhole = IsWholeNumber(Right.DataType);
    if (LeftWhole && RightWhole)
        return Left.Value.Integer <=> Right.Value.Integer;
    if (!LeftWhole && !RightWhole)
        return Left.Value.Float <=> Right.Value.Float;
    if (LeftWhole)
        return CompareMixed(Left.Value.Integer, Right.Value.Float);
    // The operands are swapped for CompareMixed, so 0 <=> its result turns less into greater and
    // back again. Equivalent and unordered stay as they are.
    const std::partial_ordering Reversed = CompareMixed(Right.Value.Integer, Left.Value.Float);
    return 0 <=> Reversed;
}

// With an unordered result, NotEqual, GreaterEqual and LessEqual hold because they are written as
// negations, while Equal, Less and Greater do not.
bool Holds(TExprOperator Operator, std::partial_ordering Order) {
    switch (Operator) {
    case TExprOperator::Equal:
        return Order == 0;
    case TExprOperator::NotEqual:
        return !(Order == 0);
    case TExprOperator::Less:
        return Order < 0;
    case TExprOperator::GreaterEqual:
        return !(Order < 0);
    case TExprOperator::Greater:
        return Order > 0;
    case TExprOperator::LessEqual:
        return !(Order > 0);
    default:
        return false;
    }
}

bool IsComparison(TExprOperator Operator) {
    switch (Operator) {
    case TExprOperator::Equal:
    case TExprOperator::NotEqual:
    case TExprOperator::Less:
    case TExprOperator::GreaterEqual:
    case TExprOperator::Greater:
    case TExprOperator::LessEqual:
        return true;
    default:
        return false;
    }
}

} // namespace

// The root is evaluated first. It counts as true if it is a non-empty string; a non-zero whole
// number, date or time; or a non-zero float, where NaN counts as true.
bool TExprEvaluator::EvaluateCondition(TExprNode& Root, TFilterOptions NewOptions) {
    Options = NewOptions;
    Evaluate(Root);
    const TFieldType Type = Root.DataType;
    if (Type == ftBoolean)
        return Root.Value.Boolean;
    if (IsStringClass(Type))
        return !Root.Value.Text.empty();
    if (IsWholeNumber(Type) || Type == ftDate || Type == ftTime)
        return Root.Value.Integer != 0;
    return Root.Value.Float != 0.0;
}

// A constant already holds its value.
void TExprEvaluator::Evaluate(TExprNode& Node) {
    switch (Node.Kind) {
    case TExprNodeKind::Constant:
        return;
    case TExprNodeKind::Field:
        LoadField(Node);
        return;
    case TExprNodeKind::Function:
        EvaluateFunction(Node);
        return;
    case TExprNodeKind::Operator:
        EvaluateOperator(Node);
        return;
    }
}

void TExprEvaluator::EvaluateOperator(TExprNode& Node) {
    TExprNode& Left = *Node.Left;
    switch (Node.Operator) {
    case TExprOperator::Not:
        Evaluate(Left);
        Node.Value.Boolean = !Left.Value.Boolean;
        return;
    case TExprOperator::And:
        // When Left is false, Right is not evaluated, and && never reads its old value. Or does
        // the same when Left is true.
        Evaluate(Left);
        if (Left.Value.Boolean)
            Evaluate(*Node.Right);
        Node.Value.Boolean = Left.Value.Boolean && Node.Right->Value.Boolean;
        return;
    case TExprOperator::Or:
        Evaluate(Left);
        if (!Left.Value.Boolean)
            Evaluate(*Node.Right);
        Node.Value.Boolean = Left.Value.Boolean || Node.Right->Value.Boolean;
        return;
    case TExprOperator::In:
        Evaluate(Left);
        // Left is evaluated once. Items are evaluated in order, and the search stops at the first
        // equal one, so later items are never evaluated.
        Node.Value.Boolean = EvaluateIn(Node);
        return;
    case TExprOperator::Like:
        Evaluate(Left);
        Evaluate(*Node.Right);
        Node.Value.Boolean = Like(Left, *Node.Right);
        return;
    case TExprOperator::Add:
    case TExprOperator::Subtract:
    case TExprOperator::Multiply:
    case TExprOperator::Divide:
        Evaluate(Left);
        Evaluate(*Node.Right);
        EvaluateArithmetic(Node);
        return;
    default:
        // Any other operator leaves Node.Value unchanged.
        if (IsComparison(Node.Operator)) {
            Evaluate(Left);
            Evaluate(*Node.Right);
            Node.Value.Boolean = Holds(Node.Operator, Compare(Left, *Node.Right));
        }
        return;
    }
}

bool TExprEvaluator::EvaluateIn(TExprNode& Node) {
    for (TExprNode* Item : Node.Args) {
        Evaluate(*Item);
        if (Compare(*Node.Left, *Item) == 0)
            return true;
    }
    return false;
}

// Values from different classes are unordered; for example, a number against a string makes Equal
// false and NotEqual true.
std::partial_ordering TExprEvaluator::Compare(const TExprNode& Left, const TExprNode& Right) {
    if (IsNumericClass(Left.DataType) && IsNumericClass(Right.DataType))
        return CompareNumbers(Left, Right);
    if (IsDateTimeClass(Left.DataType) && IsDateTimeClass(Right.DataType))
        return CompareDates(Left, Right);
    if (Left.DataType == ftBoolean && Right.DataType == ftBoolean)
        return Left.Value.Boolean <=> Right.Value.Boolean;
    if (IsStringClass(Left.DataType) && IsStringClass(Right.DataType))
        return CompareStrings(Left, Right);
    return std::partial_ordering::unordered;
}

std::partial_ordering TExprEvaluator::CompareStrings(const TExprNode& Left, const TExprNode& Right) {
    // String-class types that IsComparedAsString rejects are unordered.
    if (!IsComparedAsString(Left.DataType) || !IsComparedAsString(Right.DataType))
        return std::partial_ordering::unordered;
    DecodeUtf8(Left.Value.Text, LeftText);
    DecodeUtf8(Right.Value.Text, RightText);
    // A "*" in a string constant on the right ends the part that is compared.
    if (Right.IsStringConstant() && Right.PartialLength >= 0 && (Options & foNoPartialCompare) == 0) {
        // With PartialLength 2, "ABCD" against "AB" compares "AB" with "AB" and is equal.
        const auto Length = static_cast<std::size_t>(Right.PartialLength);
        if (LeftText.size() > Length)
            LeftText.resize(Length);
        if (RightText.size() > Length)
            RightText.resize(Length);
    }
    // Both sides are folded under the same locale whose collation then orders them.
    if ((Options & foCaseInsensitive) != 0) {
        FoldCase(LeftText, Locale.Handle());
        FoldCase(RightText, Locale.Handle());
    }
    return CollateTexts(LeftText, RightText, Locale.Handle());
}

// Like has no partial compare; it only folds case before MatchesLike.
bool TExprEvaluator::Like(const TExprNode& Value, const TExprNode& Pattern) {
    DecodeUtf8(Value.Value.Text, LeftText);
    DecodeUtf8(Pattern.Value.Text, RightText);
    if ((Options & foCaseInsensitive) != 0) {
        FoldCase(LeftText, Locale.Handle());
        FoldCase(RightText, Locale.Handle());
    }
    return MatchesLike(LeftText, RightText, Locale.Handle());
}

void TExprEvaluator::EvaluateArithmetic(TExprNode& Node) {
    const TExprNode& Left = *Node.Left;
    const TExprNode& Right = *Node.Right;
    // Any date or time operand sends the node to date arithmetic.
    if (IsDateTimeClass(Left.DataType) || IsDateTimeClass(Right.DataType))
        return EvaluateDateArithmetic(Node);
    // A string result means concatenation; the operator is not checked.
    if (IsStringClass(Node.DataType)) {
        Node.Value.Text = Left.Value.Text;
        Node.Value.Text += Right.Value.Text;
        return;
    }
    // Division is done in doubles, so 7 / 2 gives 3.5 even between whole numbers.
    if (Node.Operator == TExprOperator::Divide) {
        Node.Value.Float = AsDouble(Left) / AsDouble(Right);
        return;
    }
    // Largeint keeps all 64 bits; other whole types wrap at 32, so 2147483647 + 1 gives
    // -2147483648.
    if (IsWholeNumber(Node.DataType)) {
        // Unsigned arithmetic wraps like the stored width instead of overflowing.
        const auto A = static_cast<std::uint64_t>(Left.Value.Integer);
        const auto B = static_cast<std::uint64_t>(Right.Value.Integer);
        std::uint64_t Result = Node.Operator == TExprOperator::Add        ? A + B
                               : Node.Operator == TExprOperator::Subtract ? A - B
                                                                          : A * B;
        Node.Value.Integer = Node.DataType == ftLargeint ? static_cast<std::int64_t>(Result) : Wrap32(Result);
        return;
    }
    const double A = AsDouble(Left);
    const double B = AsDouble(Right);
    Node.Value.Float = Node.Operator == TExprOperator::Add        ? A + B
                       : Node.Operator == TExprOperator::Subtract ? A - B
                                                                  : A * B;
}

void TExprEvaluator::EvaluateDateArithmetic(TExprNode& Node) {
    const TExprNode& Left = *Node.Left;
    const TExprNode& Right = *Node.Right;
    const bool Subtract = Node.Operator == TExprOperator::Subtract;
    // A fractional amount is truncated first, so adding 2.7 to a date and time adds 2 × kMsPerDay.
    // Adding 1000 to a time gives one second later and does not wrap at midnight.
    if (IsNumericClass(Right.DataType)) {
        // Dates move by days, times by milliseconds, a date and time by whole days.
        const std::int64_t Amount = AsWhole(Right);
        if (Left.DataType == ftDateTime) {
            const double Days = static_cast<double>(Amount) * static_cast<double>(kMsPerDay);
            Node.Value.Float = Subtract ? Left.Value.Float - Days : Left.Value.Float + Days;
        } else {
            const auto Base = static_cast<std::uint64_t>(Left.Value.Integer);
            const auto Step = static_cast<std::uint64_t>(Amount);
            Node.Value.Integer = Wrap32(Subtract ? Base - Step : Base + Step);
        }
        return;
    }
    // Both sides are dates or times and the operator is "-".
    if (Node.DataType == ftInteger) {
        const auto A = static_cast<std::uint64_t>(Left.Value.Integer);
        const auto B = static_cast<std::uint64_t>(Right.Value.Integer);
        Node.Value.Integer = Wrap32(A - B);
    } else {
        Node.Value.Float = Milliseconds(Left) - Milliseconds(Right);
    }
}

// Every argument is evaluated before the function runs; the first one supplies the text or the
// date and time.
void TExprEvaluator::EvaluateFunction(TExprNode& Node) {
    for (TExprNode* Arg : Node.Args)
        Evaluate(*Arg);
    const TExprNode& First = *Node.Args.front();
    switch (Node.Function) {
    case TExprFunction::Upper:
        Node.Value.Text = AsciiUpper(First.Value.Text);
        return;
    case TExprFunction::Lower:
        Node.Value.Text = AsciiLower(First.Value.Text);
        return;
    case TExprFunction::Trim:
        Node.Value.Text = TrimBlanks(First.Value.Text, true, true);
        return;
    case TExprFunction::TrimLeft:
        Node.Value.Text = TrimBlanks(First.Value.Text, true, false);
        return;
    case TExprFunction::TrimRight:
        Node.Value.Text = TrimBlanks(First.Value.Text, false, true);
        return;
    case TExprFunction::Substring: {
        // A start before the first character counts from the first character.
        const std::int64_t Start = std::max<std::int64_t>(Node.Args[1]->Value.Integer, 1) - 1;
        const std::int64_t Count = std::max<std::int64_t>(Node.Args[2]->Value.Integer, 0);
        const std::string& Text = First.Value.Text;
        const std::size_t From = Utf8Offset(Text, static_cast<std::size_t>(Start));
        const std::size_t To = Utf8Offset(Text, static_cast<std::size_t>(Start + Count));
        Node.Value.Text.assign(Text, From, To - From);
        return;
    }
    case TExprFunction::Year:
        Node.Value.Integer = Wrap32(static_cast<std::uint64_t>(CivilDateOf(DayOf(First)).Year));
        return;
    case TExprFunction::Month:
        Node.Value.Integer = CivilDateOf(DayOf(First)).Month;
        return;
    case TExprFunction::Day:
        Node.Value.Integer = CivilDateOf(DayOf(First)).Day;
        return;
    case TExprFunction::Hour:
        // For example, 45,296,789 ms into the day gives hour 12, minute 34 and second 56.
        Node.Value.Integer = TimeOfDay(First) / 3'600'000;
        return;
    case TExprFunction::Minute:
        Node.Value.Integer = TimeOfDay(First) / 60'000 % 60;
        return;
    case TExprFunction::Second:
        Node.Value.Integer = TimeOfDay(First) / 1000 % 60;
        return;
    // GetDate leaves the value the node already holds.
    case TExprFunction::GetDate:
        return;
    }
}

} // namespace filter_detail
