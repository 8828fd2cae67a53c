#pragma once

#include "TFindState.h"

#include <string>
#include <string_view>

class THexEditorCore;

// Find, find next and copy as hex over the hex editor's search and selection.

// True when Text without its surrounding blanks is not empty and every character is a blank or a hex
// digit. Checking or unchecking the find dialog's hex box empties a text for which this is false.
[[nodiscard]] bool IsHexText(std::string_view Text);

// What the find dialog shows when it opens.
struct TFindDialogValues {
    std::string Text;
    bool Hex = false;       // "HEX格式(&H)"
    bool MatchCase = false; // "区分大小写(&C)", the opposite of IgnoreCase
};
// The dialog's start values: the remembered text, its hex setting only when there is a text, and the
// case setting; HexWhenEmpty is what the hex box shows for an empty text.
[[nodiscard]] TFindDialogValues FindDialogValues(const TFindState& State, bool HexWhenEmpty = false);

// Takes the dialog's values on OK into State and builds what is searched: the text itself, or for a
// hex search the bytes of its digit pairs (a lone last digit dropped, nibbles exchanged as the editor
// shows them with SwapNibbles). Returns false when there is nothing to search (a hex text without a
// complete digit pair): then nothing is searched and nothing is said.
bool AcceptFindDialog(TFindState& State, const TFindDialogValues& Values, bool SwapNibbles);

enum class TFindOutcome {
    foNoSearch, // nothing searched yet: the program opens the find dialog instead
    foFound,    // the hit is selected, the caret on its last byte
    foNotFound, // the program shows FindNotFoundText
    foRefused,  // the pattern is not a whole number of the editor's units: nothing happens
};

// Searches forward from the caret (one further when a one-unit search stands on a one-byte selection,
// so a hit is not found again) to the end of the data, without wrapping around.
[[nodiscard]] TFindOutcome FindNext(THexEditorCore& Editor, const TFindState& State);

// The not-found message: the format sFindNotWords filled with the text as typed.
[[nodiscard]] std::string FindNotFoundText(const std::string& FindNotWordsFormat, const TFindState& State);

// The selection as upper-case hex digits, two per byte in the editor's nibble order; empty without one.
[[nodiscard]] std::string SelectionHexText(const THexEditorCore& Editor);

// UTF-8 text as 16-bit units; a byte that does not begin a valid sequence becomes U+FFFD.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view Text);
