#pragma once

#include <cstdint>
#include <string>

class TCustomHexEditor;
class THexKeyboard;

// Typing: a hex digit into the hex field replaces the nibble under the caret (or starts a new unit in
// insert mode), a character into the character field writes its bytes; then the caret advances as the
// Right key moves it. A character that cannot go where the caret is fires OnInvalidKey.
class THexTyping {
public:
    THexTyping(TCustomHexEditor& editor, THexKeyboard& keyboard) : Editor_(editor), Keyboard_(keyboard) {}

    void Type(char16_t ch);

private:
    void TypeHexDigit(int digit);
    void TypeCharacter(char16_t ch);
    // The bytes the character field stores for a typed character; empty when it has none.
    [[nodiscard]] std::string DataBytesOf(char16_t ch) const;
    void Invalid();
    void Advance(int times);

    TCustomHexEditor& Editor_;
    THexKeyboard& Keyboard_;
};
