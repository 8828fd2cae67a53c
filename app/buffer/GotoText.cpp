#include "GotoText.h"

#include "HexConversions.h"
#include "THexEditorCore.h"

#include <algorithm>
#include <cstdint>
#include <limits>

std::optional<TGotoTarget> ParseGotoText(std::string_view Text) {
    if (Text.empty())
        return std::nullopt;
    const char prefix = Text.front();
    const bool prefixed = prefix == '!' || prefix == '+' || prefix == '-';
    if (prefixed)
        Text.remove_prefix(1);
    const int64_t amount = ParseNumberText(Text);
    // Negating the smallest 32-bit number does not fit; any offset of that size lands on a buffer end.
    const auto negated = static_cast<int>(std::min<int64_t>(-amount, std::numeric_limits<int>::max()));
    if (!prefixed)
        return TGotoTarget{static_cast<int>(amount), 0};
    if (prefix == '+')
        return TGotoTarget{static_cast<int>(amount), 1};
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
