#pragma once

#include <array>
#include <cstdint>
#include <string>

// What a printout would use: margins, page header and footer and the print flags. The editor holds and
// exchanges them (settings text); this program never prints.
enum class THexPrintFlag : uint8_t {
    pfSelectionOnly,
    pfSelectionBold,
    pfMonochrome,
    pfUseBackgroundColor,
    pfCurrentViewOnly,
    pfIncludeRuler
};

// A set of THexPrintFlag: bit n stands for the flag of ordinal n.
using THexPrintFlags = uint32_t;

[[nodiscard]] constexpr THexPrintFlags HexPrintFlag(THexPrintFlag flag) {
    return THexPrintFlags{1} << static_cast<unsigned>(flag);
}

// Page header first, then the footer.
using THexPrintHeaders = std::array<std::string, 2>;

class THexPrintOptions {
public:
    // Every flag there is; a set with other bits is refused.
    static constexpr THexPrintFlags AllFlags = (THexPrintFlags{1} << 6) - 1;

    [[nodiscard]] int MarginLeft() const { return MarginLeft_; }
    void SetMarginLeft(int value) { MarginLeft_ = value; }
    [[nodiscard]] int MarginTop() const { return MarginTop_; }
    void SetMarginTop(int value) { MarginTop_ = value; }
    [[nodiscard]] int MarginRight() const { return MarginRight_; }
    void SetMarginRight(int value) { MarginRight_ = value; }
    [[nodiscard]] int MarginBottom() const { return MarginBottom_; }
    void SetMarginBottom(int value) { MarginBottom_ = value; }
    [[nodiscard]] const THexPrintHeaders& Headers() const { return Headers_; }
    [[nodiscard]] const std::string& PageHeader() const { return Headers_[0]; }
    void SetPageHeader(std::string value) { Headers_[0] = std::move(value); }
    [[nodiscard]] const std::string& PageFooter() const { return Headers_[1]; }
    void SetPageFooter(std::string value) { Headers_[1] = std::move(value); }
    [[nodiscard]] THexPrintFlags Flags() const { return Flags_; }
    // Raises EHexEditor for bits that name no flag.
    void SetFlags(THexPrintFlags value);
    [[nodiscard]] bool HasFlag(THexPrintFlag flag) const { return (Flags_ & HexPrintFlag(flag)) != 0; }

    friend bool operator==(const THexPrintOptions&, const THexPrintOptions&) = default;

private:
    int MarginLeft_ = 20;
    int MarginTop_ = 15;
    int MarginRight_ = 25;
    int MarginBottom_ = 25;
    THexPrintHeaders Headers_;
    THexPrintFlags Flags_ =
        HexPrintFlag(THexPrintFlag::pfSelectionBold) | HexPrintFlag(THexPrintFlag::pfMonochrome);
};
