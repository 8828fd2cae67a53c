/*
 * Turns a typed character into an edit at the caret. Type drops keys that cannot edit, then sends
 * hex digits to a nibble change or a new zero-filled unit, and other characters through the
 * current translation to byte or word changes. Each edit ends by leaving selection mode and moving
 * the caret right as the Right key does; refused input fires OnInvalidKey.
 */
#include "THexTyping.h"

#include "HexAnsiText.h"
#include "TCustomHexEditor.h"
#include "THexCellSelector.h"
#include "THexKeyboard.h"

#include <vector>

namespace {

// Codes 0..31: never typed, never stored by typing.
bool InMaskedSet(unsigned code) {
    return code < 32;
}

int HexDigitValue(char16_t ch) {
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

} // namespace

void THexTyping::Type(char16_t ch) {
    // The OnKeyPress handler sees every key, even one that is then dropped for being zero, a
    // control code or typed into a read-only view.
    if (Editor_.OnKeyPress)
        Editor_.OnKeyPress(Editor_, ch);
    THexEditorCore& core = Editor_.Core();
    if (ch == 0 || core.ReadOnlyView() || InMaskedSet(ch))
        return;
    // In overwrite mode there is no byte to change at or past the end of the data.
    if (!core.InsertMode() && core.Caret().Position >= core.DataLength())
        return;
    if (core.Caret().InCharField)
        TypeCharacter(ch);
    else if (const int digit = HexDigitValue(ch); digit >= 0)
        TypeHexDigit(digit);
    else
        Invalid();
}

void THexTyping::Invalid() {
    if (Editor_.OnInvalidKey)
        Editor_.OnInvalidKey(Editor_);
}

void THexTyping::Advance(int times) {
    // Ending selection first keeps the Right moves from extending a selection.
    Editor_.CellSelector().EndSelecting();
    for (int i = 0; i < times; ++i)
        Keyboard_.MoveRight(false);
}

void THexTyping::TypeHexDigit(int digit) {
    THexEditorCore& core = Editor_.Core();
    const bool insert = core.InsertMode();
    if (!insert)
        Editor_.CellSelector().ClearSelection();
    const THexCaret caret = core.Caret();
    const int p = caret.Position;
    const int unit = core.BytesPerUnit();
    const bool selection = core.SelectionAvailable();
    // The first cell of a byte shows its high nibble, the second the low one; swapped nibbles reverse it.
    const bool highNibble = selection || (!caret.LowNibble != core.SwapNibbles());
    const bool unitStart = !caret.LowNibble && p % unit == 0;

    // Overwrite mode, or insert mode inside a unit, only changes the nibble; a new unit is
    // inserted only at a unit's first cell or over a selection.
    if (!insert || (!unitStart && !selection)) {
        if (p < core.DataLength()) {
            const uint8_t old = core.GetByte(p);
            const auto value =
                static_cast<uint8_t>(highNibble ? (old & 0x0F) | (digit << 4) : (old & 0xF0) | digit);
            core.ChangeByte(old, value, p);
        }
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(unit), 0);
        // The new unit is zero apart from the typed digit in its first byte.
        bytes[0] = static_cast<uint8_t>(highNibble ? digit << 4 : digit);
        if (core.DataLength() == 0) {
            core.AppendBytes(bytes.data(), unit, true);
        } else if (selection) {
            const int low = core.SelectionLow();
            core.ReplaceSelectionWith(bytes.data(), unit, false);
            // The caret goes to where the selection began, so the Advance below moves on from the
            // new unit's start.
            core.SetCaret({low, false, false});
        } else {
            core.InsertBytes(bytes.data(), unit, p, false);
        }
    }
    Advance(1);
}

std::string THexTyping::DataBytesOf(char16_t ch) const {
    const THexEditorCore& core = Editor_.Core();
    if (core.UnicodeChars()) {
        // In unicode mode the character's two bytes are stored in the order the endianness setting
        // gives.
        const auto low = static_cast<char>(ch & 0xFF);
        const auto high = static_cast<char>(ch >> 8);
        return core.UnicodeBigEndian() ? std::string{high, low} : std::string{low, high};
    }
    const THexTranslationKind kind = core.Translation();
    if (kind == THexTranslationKind::tkAsIs) {
        if (ch < 256)
            return std::string(1, static_cast<char>(ch));
        return AnsiBytesOf(ch);
    }
    const int byte = core.CurrentTranslation().ToData(ch);
    // An untranslatable character, or a non-ASCII one under ASCII translation, comes back as a
    // zero byte, which TypeCharacter then refuses as a masked code.
    if (byte < 0 || (kind == THexTranslationKind::tkASCII && ch >= 128))
        return std::string(1, '\0');
    return std::string(1, static_cast<char>(byte));
}

void THexTyping::TypeCharacter(char16_t ch) {
    THexEditorCore& core = Editor_.Core();
    const std::string converted = DataBytesOf(ch);
    // Outside unicode mode a first byte below 32 cannot be typed.
    if (converted.empty() || (!core.UnicodeChars() && InMaskedSet(static_cast<uint8_t>(converted[0])))) {
        Invalid();
        return;
    }
    const bool insert = core.InsertMode();
    if (!insert)
        Editor_.CellSelector().ClearSelection();
    const int p = core.Caret().Position;
    const int unit = core.BytesPerUnit();
    std::vector<uint8_t> bytes(converted.begin(), converted.end());
    // A double-byte character of the code page is one character: both bytes go in as one change.
    const bool doubleByte = !core.UnicodeChars() && bytes.size() == 2;
    int advance = doubleByte ? 2 : 1;

    if (insert) {
        // Insert mode writes whole units: a double-byte character takes 2 bytes rounded up to the
        // unit, so unit 4 gives (2+3)/4*4 = 4 and unit 1 gives 2; any other character takes one
        // unit padded with zeros.
        const int count = doubleByte ? (2 + unit - 1) / unit * unit : unit;
        bytes.resize(static_cast<size_t>(count), 0);
        if (core.SelectionAvailable()) {
            const int low = core.SelectionLow();
            core.ReplaceSelectionWith(bytes.data(), count, false);
            core.SetCaret({low, true, false});
        } else if (p >= core.DataLength()) {
            core.AppendBytes(bytes.data(), count, true);
        } else if (p % unit != 0) {
            core.ChangeByte(core.GetByte(p), bytes[0], p);
            advance = 1;
        } else {
            core.InsertBytes(bytes.data(), count, p, false);
        }
    } else if (core.UnicodeChars() || (doubleByte && p + 1 < core.DataLength())) {
        const auto old = static_cast<uint16_t>(core.GetByte(p) | (core.GetByte(p + 1) << 8));
        core.ChangeWord(old, static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)), p);
    } else {
        core.ChangeByte(core.GetByte(p), bytes[0], p);
        if (doubleByte) // on the last byte: the second one raises the bounds error
            core.ChangeByte(core.GetByte(p + 1), bytes[1], p + 1);
    }
    Advance(advance);
}
