#include "BufferFill.h"

#include "EFillInputError.h"
#include "HexDigits.h"

#include "EHexEditor.h"
#include "FormatText.h"
#include "OperationTiming.h"
#include "THexEditorCore.h"

#include <algorithm>
#include <random>

namespace {

// Bytes made by one pass of the pattern loop; a piece starts at an even offset from Begin.
constexpr size_t FillPiece = size_t{1} << 20;

uint32_t ReadHexField(std::string_view Text, size_t MaxDigits) {
    const auto value = bufferdetail::ParseHex(Text, MaxDigits);
    if (!value)
        throw EFillInputError(bufferdetail::NotAValidInteger(Text));
    return *value;
}

} // namespace

std::string HexTrim(std::string_view Text) {
    const size_t first = Text.find_first_not_of('0');
    if (first == std::string_view::npos)
        return Text.empty() ? std::string() : std::string("0");
    return std::string(Text.substr(first));
}

std::string AddressText(uint32_t Address) {
    std::string digits(8, '0');
    for (int i = 7; i >= 0; --i, Address >>= 4)
        digits[static_cast<size_t>(i)] = bufferdetail::UpperHexDigits[Address & 0x0F];
    return HexTrim(digits);
}

std::string RangeCaption(const std::string& Format, uint32_t MaxAddress) {
    size_t places = 0;
    for (size_t at = Format.find("%s"); at != std::string::npos; at = Format.find("%s", at + 2))
        ++places;
    if (places >= 2)
        return FormatText(Format, {std::string("0"), AddressText(MaxAddress)});
    return FormatText(Format, {AddressText(MaxAddress)});
}

bool IsHexKey(char32_t Character) {
    return Character == 8 ||
           (Character < 128 && bufferdetail::HexDigitValue(static_cast<char>(Character)) >= 0);
}

TFillRangeCheck CheckFillRange(std::string_view BeginText, std::string_view EndText, uint32_t MaxAddress) {
    const uint32_t begin = ReadHexField(BeginText, 8);
    const uint32_t end = ReadHexField(EndText, 8);
    if (end > MaxAddress)
        return TFillRangeCheck::frEndRange;
    if (end <= begin || begin > MaxAddress)
        return TFillRangeCheck::frBeginRange;
    return TFillRangeCheck::frOk;
}

TFillPlan MakeFillPlan(const TFillDialogValues& Values) {
    TFillPlan plan;
    plan.Mode = Values.Mode;
    plan.Begin = ReadHexField(Values.BeginText, 8);
    plan.End = ReadHexField(Values.EndText, 8);
    if (Values.Mode == TFillMode::fmConstant8) {
        const std::string_view text =
            Values.Bit1Text.empty() ? std::string_view(FillBit1Default) : Values.Bit1Text;
        plan.Pattern[0] = plan.Pattern[1] = static_cast<uint8_t>(ReadHexField(text, 2));
    } else if (Values.Mode == TFillMode::fmConstant16) {
        // The digits d1 d2 d3 d4 are the word d1d2d3d4, written least significant byte first.
        const std::string_view text =
            Values.Bit2Text.empty() ? std::string_view(FillBit2Default) : Values.Bit2Text;
        const uint32_t word = ReadHexField(text, 4);
        plan.Pattern = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    }
    return plan;
}

int FillUnit(TFillMode Mode) {
    return Mode == TFillMode::fmConstant16 || Mode == TFillMode::fmSequence16 ? 2 : 1;
}

void FillBuffer(THexEditorCore& Editor, const TFillPlan& Plan, const TFillProgress& Progress,
                std::string_view Description) {
    if (Plan.End < Plan.Begin || Plan.End >= static_cast<uint32_t>(std::max(Editor.DataLength(), 0)))
        throw EHexEditor(hexdetail::sOutOfBounds);
    const size_t count = size_t{Plan.End} - Plan.Begin + 1;
    std::mt19937_64 generator(std::random_device{}());
    // The pattern is made straight into the data after the undo step kept the old bytes: one undo step,
    // one repaint, no copy of the new bytes.
    const auto make = [&](uint8_t* Range) {
        for (size_t done = 0; done < count;) {
            const size_t size = std::min(FillPiece, count - done);
            uint8_t* out = Range + done;
            // The pieces start at even offsets from Begin, so the 16-bit units stay aligned to Begin.
            switch (Plan.Mode) {
            case TFillMode::fmConstant8:
                std::fill_n(out, size, Plan.Pattern[0]);
                break;
            case TFillMode::fmConstant16:
                for (size_t i = 0; i < size; ++i)
                    out[i] = Plan.Pattern[i % 2];
                break;
            case TFillMode::fmRandom:
                // Every bit of the generator's output is uniform, so each of its eight bytes is too.
                for (size_t i = 0; i < size; i += 8) {
                    const uint64_t value = generator();
                    for (size_t k = 0; k < 8 && i + k < size; ++k)
                        out[i + k] = static_cast<uint8_t>(value >> (8 * k));
                }
                break;
            case TFillMode::fmSequence8:
                for (size_t i = 0; i < size; ++i)
                    out[i] = static_cast<uint8_t>(done + i);
                break;
            case TFillMode::fmSequence16:
                for (size_t i = 0; i < size; ++i)
                    out[i] = (done + i) % 2 == 0 ? static_cast<uint8_t>((done + i) / 2) : 0;
                break;
            }
            done += size;
        }
    };
    Editor.OverwriteRange(static_cast<int>(Plan.Begin), static_cast<int>(count), make, Description);
    if (Progress)
        Progress(100);
    Editor.Refresh();
}

std::string FillTimingText(const std::string& UseTimeFormat, const std::string& FillCaption,
                           uint32_t Milliseconds) {
    return FormatText(UseTimeFormat, {FillCaption, ElapsedText(Milliseconds)});
}

void SwapBytesAtCaret(THexEditorCore& Editor) {
    const int position = Editor.CaretPosition();
    const uint8_t first = Editor.GetByte(position);
    const uint8_t second = Editor.GetByte(position + 1);
    Editor.SetByte(position, second);
    Editor.SetByte(position + 1, first);
    Editor.Refresh();
}
