#include "GotoText.h"

#include "HexConversions.h"
#include "THexEditorCore.h"

#include <limits>

std::optional<TGotoTarget> ParseGotoText(std::string_view Text) {
    if (Text.empty())
        return std::nullopt;
    const char prefix = Text.front();
    const bool prefixed = prefix == '!' || prefix == '+' || prefix == '-';
    if (prefixed)
        Text.remove_prefix(1);
    const int amount = ParseNumberText(Text);
    // As a 32-bit word, the smallest number is its own negation: a step that far back.
    const int negated = amount == std::numeric_limits<int>::min() ? amount : -amount;
    if (!prefixed)
        return TGotoTarget{amount, 0};
    if (prefix == '+')
        return TGotoTarget{amount, 1};
    if (prefix == '-')
        return TGotoTarget{negated, 1};
    return TGotoTarget{negated, 2};
}

int GotoByText(THexEditorCore& Editor, std::string_view Text) {
    const std::optional<TGotoTarget> target = ParseGotoText(Text);
    if (!target)
        return -1;
    return Editor.GotoOffset(target->Offset, target->Origin);
}
