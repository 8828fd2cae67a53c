#pragma once

#include "FilterLocale.h"
#include "FilterOptions.h"
#include "TExprNode.h"

#include <compare>
#include <functional>
#include <string>

namespace filter_detail {

// Computes the values of a checked expression tree for one row. Each node's value lands in its own
// Value; operands are evaluated before their operator, left before right, and AND, OR and IN stop as
// soon as the outcome is known.
class TExprEvaluator {
public:
    using TFieldLoader = std::function<void(TExprNode&)>;

    TExprEvaluator(TFilterLocale Locale, TFieldLoader LoadField)
        : Locale(std::move(Locale)), LoadField(std::move(LoadField)) {}

    // Evaluates Root and reads it as a condition: a boolean as it is, any other value as true when it is
    // not zero or not empty.
    [[nodiscard]] bool EvaluateCondition(TExprNode& Root, TFilterOptions Options);

private:
    void Evaluate(TExprNode& Node);
    void EvaluateOperator(TExprNode& Node);
    void EvaluateArithmetic(TExprNode& Node);
    void EvaluateDateArithmetic(TExprNode& Node);
    void EvaluateFunction(TExprNode& Node);
    [[nodiscard]] bool EvaluateIn(TExprNode& Node);
    [[nodiscard]] bool Like(const TExprNode& Value, const TExprNode& Pattern);
    [[nodiscard]] std::partial_ordering Compare(const TExprNode& Left, const TExprNode& Right);
    [[nodiscard]] std::partial_ordering CompareStrings(const TExprNode& Left, const TExprNode& Right);

    TFilterLocale Locale;
    TFilterOptions Options = 0;
    TFieldLoader LoadField;
    // Decoded operands, kept between rows so that their storage is reused.
    std::wstring LeftText;
    std::wstring RightText;
};

} // namespace filter_detail
