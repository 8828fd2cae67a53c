#pragma once

#include <optional>
#include <string_view>

class THexEditorCore;

// The go-to box: "[+|-|!]<Amount>".

inline constexpr const char* GotoPrompt = "[+|-|!]<Amount>";
// The box's text at start-up; afterwards it keeps what was entered last.
inline constexpr const char* GotoTextDefault = "+0x100";

// Where the caret goes, as arguments of the editor's GotoOffset.
struct TGotoTarget {
    int Offset = 0;
    int Origin = 0; // 0 from the first byte, 1 from the caret, 2 from the last byte

    friend bool operator==(const TGotoTarget&, const TGotoTarget&) = default;
};

// "n" goes to n, "+n" n forward and "-n" n back from the caret, "!n" n back from the last byte. The
// amount is read by ParseNumberText ("0x"/"$" prefix or "h" suffix hex, "o" octal, "%" binary, else
// decimal), whose error is raised for a malformed amount. Nothing for an empty text.
[[nodiscard]] std::optional<TGotoTarget> ParseGotoText(std::string_view Text);

// Moves the caret as the text says; returns the new caret position, or -1 when nothing moved (empty
// text or empty data). Raises the number error before anything moves.
int GotoByText(THexEditorCore& Editor, std::string_view Text);
