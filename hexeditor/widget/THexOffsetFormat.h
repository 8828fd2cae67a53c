#pragma once

#include <string>
#include <string_view>

// The gutter's offset format: [units%][width!]radix:prefix|suffix, numbers in hexadecimal.
//   units: "R%" bytes per row, "C%" bytes per column, "<hex>%" that many bytes (1, 2, 4 or 8),
//          "%" or nothing: the ruler's unit;
//   width: "-!" all offsets as wide as the largest, "<hex>!" at least that many digits, "!" or nothing: 1;
//   radix: 2..16; prefix and suffix: written around the digits.
// An empty format is valid and shows no offsets. Parse raises EHexEditor with the format's message.
class THexOffsetFormat {
public:
    enum class TUnitKind { RulerUnit, BytesPerRow, BytesPerColumn, Fixed };

    // Parses `text` into a new format; the object is unchanged when parsing fails.
    void Parse(std::string_view text);

    // The bytes one offset unit counts, given the editor's current row, column and ruler units.
    [[nodiscard]] int UnitBytes(int bytesPerRow, int bytesPerColumn, int rulerUnit) const;
    // The digit count every offset gets with "-!" for a largest offset of `largestNumber` units; call
    // whenever the gutter is measured.
    void SetLargestNumber(unsigned largestNumber);
    // The offset text of `position`.
    [[nodiscard]] std::string Format(int position, int bytesPerRow, int bytesPerColumn, int rulerUnit,
                                     bool lowerCase) const;

    [[nodiscard]] const std::string& Text() const { return Text_; }
    [[nodiscard]] bool Empty() const { return Text_.empty(); }
    [[nodiscard]] TUnitKind UnitKind() const { return UnitKind_; }
    [[nodiscard]] int Radix() const { return Radix_; }
    [[nodiscard]] bool EqualWidth() const { return EqualWidth_; }
    [[nodiscard]] int MinDigits() const { return MinDigits_; }
    [[nodiscard]] const std::string& Prefix() const { return Prefix_; }
    [[nodiscard]] const std::string& Suffix() const { return Suffix_; }

private:
    std::string Text_;
    TUnitKind UnitKind_ = TUnitKind::RulerUnit;
    int FixedUnit_ = 1;
    bool EqualWidth_ = false;
    int MinDigits_ = 1;
    int EqualDigits_ = 1;
    int Radix_ = 16;
    std::string Prefix_;
    std::string Suffix_;
};
