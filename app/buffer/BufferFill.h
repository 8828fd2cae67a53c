#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class THexEditorCore;

// Filling an address range of the buffer with a pattern, and the fill dialog's rules; the byte swap.

enum class TFillMode { fmConstant8, fmConstant16, fmRandom, fmSequence8, fmSequence16 };

// Defaults of the fill dialog's pattern fields, restored when a field is left empty.
inline constexpr const char* FillBit1Default = "FF";
inline constexpr const char* FillBit2Default = "FFFF";

// The text without its leading "0" characters; a text of zeros only gives "0".
[[nodiscard]] std::string HexTrim(std::string_view Text);
// An address as the fill dialog shows it: HexTrim of its 8-digit upper-case hex form (0 -> "0").
[[nodiscard]] std::string AddressText(uint32_t Address);
// The range box's caption from the translatable format sRangeAddress: the valid addresses
// 0..MaxAddress. A format with one %s gets AddressText(MaxAddress), one with two gets "0" and it.
[[nodiscard]] std::string RangeCaption(const std::string& Format, uint32_t MaxAddress);

// The key filter of the fill dialog's fields and of the find box in hex mode: backspace (8) and hex
// digits of either case pass; every other character is refused (the caller beeps).
[[nodiscard]] bool IsHexKey(char32_t Character);

enum class TFillRangeCheck { frOk, frEndRange, frBeginRange };

// The check on OK: End beyond MaxAddress is frEndRange (sEndRange); otherwise End <= Begin or Begin
// beyond MaxAddress is frBeginRange (sBeginRange). A valid range holds at least two bytes. Address
// texts are up to 8 hex digits; anything else raises EFillInputError quoting the text.
[[nodiscard]] TFillRangeCheck CheckFillRange(std::string_view BeginText, std::string_view EndText,
                                             uint32_t MaxAddress);

// What the fill dialog holds when it is closed with OK.
struct TFillDialogValues {
    TFillMode Mode = TFillMode::fmConstant8;
    std::string Bit1Text = FillBit1Default; // up to 2 hex digits
    std::string Bit2Text = FillBit2Default; // up to 4 hex digits
    std::string BeginText = "0";
    std::string EndText;
};

// A checked fill: the range Begin..End (inclusive) and the pattern of one unit.
struct TFillPlan {
    TFillMode Mode = TFillMode::fmConstant8;
    uint32_t Begin = 0;
    uint32_t End = 0;
    // Constant modes: the unit's bytes; the 16-bit constant least significant byte first.
    std::array<uint8_t, 2> Pattern{0xFF, 0xFF};
};

// Reads the dialog's values into a plan. An empty pattern field counts as its default; a pattern with
// fewer digits than its width is read as if padded with leading zeros. Raises EFillInputError for a
// pattern or address that is not hex digits. The range must have passed CheckFillRange.
[[nodiscard]] TFillPlan MakeFillPlan(const TFillDialogValues& Values);

// Bytes written per step of the pattern: 2 for the 16-bit modes, else 1.
[[nodiscard]] int FillUnit(TFillMode Mode);

// Called once with 100 when the fill was written (16 MiB take well under a fifth of a second, so there is
// nothing to show between); the program updates its progress bar and lets pending window messages run.
// Never called while the data is half written.
using TFillProgress = std::function<void(int Percent)>;

// Fills Begin..End of the editor's data as one undoable step (no change marks; the data is marked
// modified; caret and selection stay) and repaints. Constant modes repeat the pattern from Begin; the
// random mode writes uniformly distributed bytes from a generator seeded once per fill; the sequences
// count 0..255 and repeat, the 16-bit one as words 0x0000..0x00FF, least significant byte first. A 16-bit
// unit that would reach past End is cut at End. Raises EHexEditor when the range lies outside the data,
// before anything changes.
void FillBuffer(THexEditorCore& Editor, const TFillPlan& Plan, const TFillProgress& Progress,
                std::string_view Description = {});

// The status text after a fill: the format sUseTime filled with the fill button's caption and the
// elapsed time ("填充 - 用时: 00:00:01.250").
[[nodiscard]] std::string FillTimingText(const std::string& UseTimeFormat, const std::string& FillCaption,
                                         uint32_t Milliseconds);

// Exchanges the byte at the caret with the next one and repaints. Raises the editor's range error
// before anything changes when the caret is on the last byte. No selection, caret move, undo step or
// modified flag.
void SwapBytesAtCaret(THexEditorCore& Editor);
