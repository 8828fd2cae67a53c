#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The editor's settings as lines of name "=" value: the fixed list of public setting names, splitting
// and joining the lines and the value texts. Dotted names address a setting of a part of the editor
// ("Colors.Grid", "Font.Size", "PrintOptions.MarginLeft").
class THexSettingsText {
public:
    struct TLine {
        std::string Name;
        std::string Value;
    };

    // The public setting names in the order the settings text is written.
    [[nodiscard]] static const std::vector<std::string_view>& PublicNames();
    // Whether name is on the list, compared without regard to case.
    [[nodiscard]] static bool IsListed(std::string_view name);
    [[nodiscard]] static bool SameName(std::string_view a, std::string_view b);

    // Every line holding an "=": the name before the first one (surrounding blanks removed) and the
    // value after it. Lines end with LF, CR LF or CR.
    [[nodiscard]] static std::vector<TLine> SplitLines(std::string_view text);
    [[nodiscard]] static std::string JoinLines(const std::vector<TLine>& lines);

    // The value as an integer when the whole text is one (optional sign, decimal digits) that fits
    // 64 bits; otherwise nothing.
    [[nodiscard]] static std::optional<int64_t> IntegerOf(std::string_view value);
    [[nodiscard]] static std::string BoolText(bool value) { return value ? "True" : "False"; }
    // "True" / "False" in any case, or an integer (non-zero is true); nothing for anything else.
    [[nodiscard]] static std::optional<bool> BoolOf(std::string_view value);
};
