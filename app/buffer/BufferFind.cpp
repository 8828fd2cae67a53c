#include "BufferFind.h"

#include "FormatText.h"
#include "HexConversions.h"
#include "HexDigits.h"
#include "THexEditorCore.h"

#include <algorithm>

bool IsHexText(std::string_view Text) {
    bool significant = false;
    for (char c : Text) {
        if (static_cast<unsigned char>(c) > 32)
            significant = true;
        if (c != ' ' && bufferdetail::HexDigitValue(c) < 0)
            return false;
    }
    return significant;
}

TFindDialogValues FindDialogValues(const TFindState& State, bool HexWhenEmpty) {
    return {State.Text, State.Text.empty() ? HexWhenEmpty : State.Hex, !State.IgnoreCase};
}

bool AcceptFindDialog(TFindState& State, const TFindDialogValues& Values, bool SwapNibbles) {
    State.Text = Values.Text;
    State.Hex = Values.Hex;
    State.IgnoreCase = !Values.MatchCase;
    if (State.Hex) {
        const std::vector<uint8_t> bytes = HexTextToBytes(std::string_view(State.Text), SwapNibbles);
        State.Data.assign(bytes.begin(), bytes.end());
    } else {
        State.Data = Utf8ToUtf16(State.Text);
    }
    return !State.Data.empty();
}

TFindOutcome FindNext(THexEditorCore& Editor, const TFindState& State) {
    if (State.Data.empty())
        return TFindOutcome::foNoSearch;
    int start = std::max(0, Editor.CaretPosition());
    if (State.Data.size() == 1 && Editor.SelectionLength() == 1)
        ++start;
    if (start >= Editor.DataLength())
        return TFindOutcome::foNotFound;
    const std::u16string pattern = Editor.BuildSearchPattern(State.Data, State.IgnoreCase, !State.Hex);
    if (pattern.size() % static_cast<size_t>(Editor.BytesPerUnit()) != 0)
        return TFindOutcome::foRefused;
    const int length =
        static_cast<int>(std::min<size_t>(pattern.size(), static_cast<size_t>(Editor.DataLength()) + 1));
    const int hit =
        Editor.FindBytes(pattern.data(), length, State.IgnoreCase, Editor.DataLength() - 1, start);
    if (hit < 0)
        return TFindOutcome::foNotFound;
    Editor.MoveCaretTo(hit + length - 1);
    Editor.ExtendSelectionTo(hit);
    return TFindOutcome::foFound;
}

std::string FindNotFoundText(const std::string& FindNotWordsFormat, const TFindState& State) {
    return FormatText(FindNotWordsFormat, {State.Text});
}

std::string SelectionHexText(const THexEditorCore& Editor) {
    if (!Editor.SelectionAvailable())
        return {};
    return BytesToHexText(Editor.Data() + Editor.SelectionLow(), Editor.SelectionLength(),
                          Editor.SwapNibbles());
}

std::u16string Utf8ToUtf16(std::string_view Text) {
    std::u16string units;
    units.reserve(Text.size());
    size_t i = 0;
    while (i < Text.size()) {
        const auto lead = static_cast<unsigned char>(Text[i]);
        size_t extra = 0;
        uint32_t code = lead;
        if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = lead < 0xF0 ? 2 : 0;
            code = lead & 0x0F;
        } else if (lead >= 0xC2) {
            extra = 1;
            code = lead & 0x1F;
        }
        bool valid = lead < 0x80 || extra > 0;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= Text.size() || (static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (static_cast<unsigned char>(Text[i + k]) & 0x3F);
        }
        const uint32_t smallest = extra == 3 ? 0x10000 : extra == 2 ? 0x800 : 0;
        if (!valid || code < smallest || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return units;
}
