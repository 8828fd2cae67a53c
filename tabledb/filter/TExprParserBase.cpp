/*
 * Recursive-descent parser that turns the tokens from TSyntaxParserBase into a typed node tree.
 * Each grammar level calls the next tighter level and wraps the results with the Make* builders,
 * which check types as they go. ParseText resets the state, reads the first token, parses one
 * expression and requires End; only then does it publish the root and build an evaluator bound to
 * the locale and to LoadFieldValue. EnterNesting raises Nesting, and each caller lowers it after
 * its closing parenthesis. On any exception the node list is cleared, so a failed parse keeps no
 * tree.
 */
#include "TExprParserBase.h"

#include "EFilterError.h"
#include "ExprEvaluator.h"

#include <array>
#include <utility>

namespace {

struct TFunctionName {
    std::string_view Name;
    TExprFunction Function;
};

// A function word counts only when a '(' follows it (see ParsePrimary); otherwise UPPER, YEAR and
// the rest read as field names. The array size must match the entry count.
constexpr std::array<TFunctionName, 13> kFunctionNames = {{
    {"UPPER", TExprFunction::Upper},
    {"LOWER", TExprFunction::Lower},
    {"TRIM", TExprFunction::Trim},
    {"TRIMLEFT", TExprFunction::TrimLeft},
    {"TRIMRIGHT", TExprFunction::TrimRight},
    {"SUBSTRING", TExprFunction::Substring},
    {"YEAR", TExprFunction::Year},
    {"MONTH", TExprFunction::Month},
    {"DAY", TExprFunction::Day},
    {"HOUR", TExprFunction::Hour},
    {"MINUTE", TExprFunction::Minute},
    {"SECOND", TExprFunction::Second},
    {"GETDATE", TExprFunction::GetDate},
}};

// Maps the six comparison tokens. nullopt tells ParsePredicate that no comparison follows, so it
// returns the sum unchanged.
std::optional<TExprOperator> ComparisonOperator(TTokenKind Kind) {
    switch (Kind) {
    case TTokenKind::Equal:
        return TExprOperator::Equal;
    case TTokenKind::NotEqual:
        return TExprOperator::NotEqual;
    case TTokenKind::Less:
        return TExprOperator::Less;
    case TTokenKind::LessEqual:
        return TExprOperator::LessEqual;
    case TTokenKind::Greater:
        return TExprOperator::Greater;
    case TTokenKind::GreaterEqual:
        return TExprOperator::GreaterEqual;
    default:
        return std::nullopt;
    }
}

} // namespace

TExprParserBase::TExprParserBase() = default;
TExprParserBase::~TExprParserBase() = default;

void TExprParserBase::ParseText(std::string_view Text) {
    Nodes.Clear();
    Nesting = 0;
    // The locale is captured once per parse, and its decimal separator is handed to the tokenizer
    // before any token is read.
    Locale = filter_detail::TFilterLocale::Current();
    SetDecimalSeparator(Locale->DecimalSeparator());
    SetText(Text);
    try {
        // Primes the first token. Every Parse* function expects the first token of its construct
        // to be current and leaves the token after it current.
        NextToken();
        TExprNode* Root = ParseExpression();
        // Tokens remain after a whole expression, e.g. "A = 1 )" leaves ')' current.
        if (Token() != TTokenKind::End)
            throw EFilterError("Filter expression incorrectly terminated");
        // The root is set only after full success, so HasExpression stays false after a failed
        // parse.
        Nodes.Root = Root;
        Evaluator = std::make_unique<filter_detail::TExprEvaluator>(
            *Locale, [this](TExprNode& Node) { LoadFieldValue(Node); });
    } catch (...) {
        // Drops the partly built nodes so no tree survives the error; the rethrow keeps the
        // EFilterError message.
        Nodes.Clear();
        throw;
    }
}

bool TExprParserBase::EvaluateTree(TFilterOptions Options) {
    // When no expression is held, because none was ever parsed or the last parse failed, every row
    // passes.
    if (Nodes.Root == nullptr)
        return true;
    return Evaluator->EvaluateCondition(*Nodes.Root, Options);
}

TExprNode* TExprParserBase::ParseExpression() {
    TExprNode* Left = ParseConjunction();
    // Left-associative: "a OR b OR c" builds Or(Or(a, b), c). MakeLogical rejects non-boolean
    // operands.
    while (TokenIsWord("OR")) {
        NextToken();
        Left = MakeLogical(TExprOperator::Or, Left, ParseConjunction());
    }
    return Left;
}

TExprNode* TExprParserBase::ParseConjunction() {
    TExprNode* Left = ParseNegation();
    while (TokenIsWord("AND")) {
        NextToken();
        Left = MakeLogical(TExprOperator::And, Left, ParseNegation());
    }
    return Left;
}

TExprNode* TExprParserBase::ParseNegation() {
    // One NOT at most: in NOT NOT x the second NOT is read as a field name.
    if (TokenIsWord("NOT")) {
        NextToken();
        // A null Right marks the unary NOT. NOT binds looser than comparisons, so "NOT A = 1"
        // negates the whole comparison.
        return MakeLogical(TExprOperator::Not, ParsePredicate(), nullptr);
    }
    return ParsePredicate();
}

TExprNode* TExprParserBase::ParsePredicate() {
    TExprNode* Left = ParseSum();
    // Only one comparison per predicate: in "A = B = C" the second '=' is left current and fails
    // later as an unexpected token.
    if (const auto Operator = ComparisonOperator(Token())) {
        NextToken();
        return MakeComparison(*Operator, Left, ParseSum());
    }
    if (Token() == TTokenKind::Like) {
        NextToken();
        return MakeLike(Left, ParseSum());
    }
    if (Token() == TTokenKind::In) {
        NextToken();
        if (Token() != TTokenKind::OpenParen)
            throw EFilterError("'(' expected but " + TokenForMessage() + " found");
        NextToken();
        // An empty "()" is rejected here; ParseListRest then consumes the items and the closing
        // parenthesis.
        if (Token() == TTokenKind::CloseParen)
            throw EFilterError("IN predicate list may not be empty");
        return MakeIn(Left, ParseListRest());
    }
    return Left;
}

TExprNode* TExprParserBase::ParseSum() {
    TExprNode* Left = ParseProduct();
    // Example: "1 - 2 - 3" builds Subtract(Subtract(1, 2), 3). A Minus token only follows an
    // operand; elsewhere the tokenizer reads '-' as part of a number.
    while (Token() == TTokenKind::Plus || Token() == TTokenKind::Minus) {
        const auto Operator = Token() == TTokenKind::Plus ? TExprOperator::Add : TExprOperator::Subtract;
        NextToken();
        Left = MakeArithmetic(Operator, Left, ParseProduct());
    }
    return Left;
}

TExprNode* TExprParserBase::ParseProduct() {
    TExprNode* Left = ParsePrimary();
    // '*' and '/' bind tighter than '+' and '-', so "1 + 2 * 3" builds Add(1, Multiply(2, 3)).
    while (Token() == TTokenKind::Star || Token() == TTokenKind::Slash) {
        const auto Operator = Token() == TTokenKind::Star ? TExprOperator::Multiply : TExprOperator::Divide;
        NextToken();
        Left = MakeArithmetic(Operator, Left, ParsePrimary());
    }
    return Left;
}

TExprNode* TExprParserBase::ParsePrimary() {
    TExprNode* Node = nullptr;
    switch (Token()) {
    case TTokenKind::Name:
        // In "YEAR = 2000", YEAR is a field. ParseFunctionCall leaves the token after ')' current,
        // so it returns early and skips the shared NextToken.
        for (const auto& Entry : kFunctionNames)
            if (TokenIsWord(Entry.Name) && NextCharIs('('))
                return ParseFunctionCall(Entry.Function);
        // TRUE and FALSE match in any case; a field with either name is still reachable as a
        // bracketed field name.
        if (TokenIsWord("TRUE") || TokenIsWord("FALSE"))
            Node = MakeBoolean(TokenIsWord("TRUE"));
        else
            Node = MakeField(TokenText());
        break;
    case TTokenKind::FieldName:
        Node = MakeField(TokenText());
        break;
    case TTokenKind::Number:
        Node = MakeNumber(TokenText());
        break;
    case TTokenKind::String:
        Node = MakeString(TokenText());
        break;
    case TTokenKind::OpenParen:
        EnterNesting();
        NextToken();
        Node = ParseExpression();
        // The ')' stays current here and is consumed by the shared NextToken below.
        ExpectCloseParen();
        --Nesting;
        break;
    default:
        throw EFilterError("Expression expected but " + TokenForMessage() + " found");
    }
    // Every branch that breaks leaves its own last token current; this moves past it.
    NextToken();
    return Node;
}

TExprNode* TExprParserBase::ParseFunctionCall(TExprFunction Function) {
    NextToken(); // the (
    // The current token was the function name; these two calls move past the '(' to the first
    // argument token.
    NextToken();
    std::vector<TExprNode*> Args;
    // Handles zero-argument calls such as GETDATE(); MakeFunction checks the argument count.
    if (Token() == TTokenKind::CloseParen)
        NextToken();
    else
        Args = ParseListRest();
    return MakeFunction(Function, std::move(Args));
}

// Example "(1, 2)": it parses 1, skips the comma, parses 2, and the NextToken at the end consumes
// ')'. A list counts as one nesting level.
std::vector<TExprNode*> TExprParserBase::ParseListRest() {
    EnterNesting();
    std::vector<TExprNode*> Items;
    while (true) {
        Items.push_back(ParseExpression());
        if (Token() == TTokenKind::Comma) {
            NextToken();
            continue;
        }
        // At End, ExpectCloseParen throws "')' expected but nothing found", a clearer message for
        // a missing parenthesis.
        if (Token() == TTokenKind::End || Token() == TTokenKind::CloseParen)
            ExpectCloseParen();
        else
            throw EFilterError("')' or ',' expected but " + TokenForMessage() + " found");
        NextToken();
        break;
    }
    --Nesting;
    return Items;
}

// Only checks; the caller consumes the ')'.
void TExprParserBase::ExpectCloseParen() {
    if (Token() != TTokenKind::CloseParen)
        throw EFilterError("')' expected but " + TokenForMessage() + " found");
}

// With kMaxNesting at 100, opening a 101st level throws. Long flat chains are capped separately by
// kMaxTreeDepth in LinkChildren.
void TExprParserBase::EnterNesting() {
    if (++Nesting > kMaxNesting)
        throw EFilterError("Filter expression nested too deeply");
}
