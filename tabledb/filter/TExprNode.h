#pragma once

#include "NqFieldType.h"
#include "TExprValue.h"

#include <string>
#include <vector>

enum class TExprNodeKind { Field, Constant, Function, Operator };

enum class TExprOperator {
    Equal,
    NotEqual,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
    Add,
    Subtract,
    Multiply,
    Divide,
    Not,
    And,
    Or,
    Like,
    In
};

enum class TExprFunction {
    Upper,
    Lower,
    Trim,
    TrimLeft,
    TrimRight,
    Substring,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    GetDate
};

// One node of a parsed filter. Nodes are owned by the parser's TExprNodes list; the links between them
// (Left, Right, Args) only refer to nodes of the same list.
class TExprNode {
public:
    TExprNodeKind Kind = TExprNodeKind::Constant;
    // The field's type, the constant's type, or the result type the type rules gave the operation.
    TFieldType DataType = ftUnknown;
    TExprOperator Operator = TExprOperator::Equal;
    TExprFunction Function = TExprFunction::Upper;
    TExprNode* Left = nullptr;
    TExprNode* Right = nullptr; // absent for NOT
    // Function arguments, or the list of IN.
    std::vector<TExprNode*> Args;
    TExprValue Value;
    // For string constants: the number of characters before the first "*", or -1 without one.
    int PartialLength = -1;
    int FieldIndex = -1;
    bool FieldIsBlob = false;
    // Longest path from this node down to a leaf, counting the node itself.
    int Depth = 1;
    // The literal text of a string constant, before any conversion to a date or time.
    std::string Literal;

    [[nodiscard]] bool IsStringConstant() const {
        return Kind == TExprNodeKind::Constant && DataType == ftString;
    }
};
