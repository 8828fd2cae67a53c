#pragma once

#include "FilterLocale.h"
#include "FilterOptions.h"
#include "TExprNodes.h"
#include "TNqFilterRecord.h"
#include "TSyntaxParserBase.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace filter_detail {
class TExprEvaluator;
}

// Parses a filter expression into a tree of TExprNode, checking types as each node is built, and
// evaluates the tree. Field names are resolved and field values read through the two virtual functions,
// which the dataset-bound parser supplies.
//
// Grammar, from the loosest binding to the tightest:
//   expression  = conjunction { OR conjunction }
//   conjunction = negation { AND negation }
//   negation    = [ NOT ] predicate
//   predicate   = sum [ comparison sum | LIKE sum | IN ( expression { , expression } ) ]
//   sum         = product { (+|-) product }
//   product     = primary { (*|/) primary }
//   primary     = function ( [ expression { , expression } ] ) | TRUE | FALSE | name | [field name]
//               | number | string | ( expression )
class TExprParserBase : public TSyntaxParserBase {
public:
    // Parentheses, argument and IN lists nest at most this deep.
    static constexpr int kMaxNesting = 100;
    // No path from the root of a tree to a leaf is longer than this many nodes.
    static constexpr int kMaxTreeDepth = 1000;

    TExprParserBase();
    ~TExprParserBase() override;

    [[nodiscard]] bool HasExpression() const { return Nodes.Root != nullptr; }

protected:
    // Frees the previous tree, then parses Text with the process's current locale. On failure no tree is
    // kept and EFilterError is thrown.
    void ParseText(std::string_view Text);
    // Evaluates the tree for the current row; true when the expression holds.
    [[nodiscard]] bool EvaluateTree(TFilterOptions Options);

    [[nodiscard]] virtual std::optional<TNqFilterField> LookupField(std::string_view Name) = 0;
    // Fills Node.Value with the current row's value of the field Node refers to.
    virtual void LoadFieldValue(TExprNode& Node) = 0;

private:
    TExprNode* ParseExpression();
    TExprNode* ParseConjunction();
    TExprNode* ParseNegation();
    TExprNode* ParsePredicate();
    TExprNode* ParseSum();
    TExprNode* ParseProduct();
    TExprNode* ParsePrimary();
    TExprNode* ParseFunctionCall(TExprFunction Function);
    // Reads "expression { , expression } )" after an opening parenthesis that is already consumed.
    std::vector<TExprNode*> ParseListRest();
    void ExpectCloseParen();
    void EnterNesting();

    // Node construction with the type rules (TExprTypeRules.cpp).
    TExprNode* NewNode(TExprNodeKind Kind, TFieldType Type);
    TExprNode* NewOperator(TExprOperator Operator, TFieldType Type, TExprNode* Left, TExprNode* Right);
    TExprNode* MakeField(std::string_view Name);
    TExprNode* MakeNumber(std::string_view Text);
    TExprNode* MakeString(std::string Text);
    TExprNode* MakeBoolean(bool Value);
    TExprNode* MakeLogical(TExprOperator Operator, TExprNode* Left, TExprNode* Right);
    TExprNode* MakeComparison(TExprOperator Operator, TExprNode* Left, TExprNode* Right);
    TExprNode* MakeLike(TExprNode* Left, TExprNode* Right);
    TExprNode* MakeIn(TExprNode* Left, std::vector<TExprNode*> Items);
    TExprNode* MakeArithmetic(TExprOperator Operator, TExprNode* Left, TExprNode* Right);
    TExprNode* MakeFunction(TExprFunction Function, std::vector<TExprNode*> Args);
    // Turns a date-like string constant into a date, time or date-and-time constant.
    void ConvertToDate(TExprNode* Constant);
    void LinkChildren(TExprNode* Node);

    TExprNodes Nodes;
    std::optional<filter_detail::TFilterLocale> Locale;
    std::unique_ptr<filter_detail::TExprEvaluator> Evaluator;
    int Nesting = 0;
};
