#include "THexSettingsText.h"
#include "AsciiText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

[[nodiscard]] std::string_view Trimmed(std::string_view text) {
    return ascii::Trim(text, " \t");
}

} // namespace

const std::vector<std::string_view>& THexSettingsText::PublicNames() {
    static const std::vector<std::string_view> names = {"ShowRuler",
                                                        "DrawGutter3D",
                                                        "CreateBackup",
                                                        "BackupExtension",
                                                        "OleDragDrop",
                                                        "ClipboardAsHexText",
                                                        "FlushClipboardAtShutDown",
                                                        "SupportsOtherClipFormats",
                                                        "UseEditorFontForPrinting",
                                                        "ZoomOnWheel",
                                                        "BytesPerRow",
                                                        "BytesPerColumn",
                                                        "Translation",
                                                        "OffsetFormat",
                                                        "CaretKind",
                                                        "FocusFrame",
                                                        "SwapNibbles",
                                                        "MaskChar",
                                                        "NoSizeChange",
                                                        "AllowInsertMode",
                                                        "DrawGridLines",
                                                        "ReadOnlyView",
                                                        "HideSelection",
                                                        "GraySelectionIfNotFocused",
                                                        "GutterWidth",
                                                        "MaxUndo",
                                                        "InsertMode",
                                                        "HexLowerCase",
                                                        "Colors.Background",
                                                        "Colors.ChangedBackground",
                                                        "Colors.ChangedText",
                                                        "Colors.CursorFrame",
                                                        "Colors.NonFocusCursorFrame",
                                                        "Colors.Offset",
                                                        "Colors.OddColumn",
                                                        "Colors.EvenColumn",
                                                        "Colors.CurrentOffsetBackground",
                                                        "Colors.OffsetBackGround",
                                                        "Colors.CurrentOffset",
                                                        "Colors.ActiveFieldBackground",
                                                        "Colors.Grid",
                                                        "PrintFont.Charset",
                                                        "PrintFont.Color",
                                                        "PrintFont.Name",
                                                        "PrintFont.Size",
                                                        "PrintFont.Style",
                                                        "PrintOptions.MarginLeft",
                                                        "PrintOptions.MarginTop",
                                                        "PrintOptions.MarginRight",
                                                        "PrintOptions.MarginBottom",
                                                        "PrintOptions.PageHeader",
                                                        "PrintOptions.PageFooter",
                                                        "PrintOptions.Flags",
                                                        "Font.Charset",
                                                        "Font.Color",
                                                        "Font.Name",
                                                        "Font.Size",
                                                        "Font.Style",
                                                        "BytesPerUnit",
                                                        "RulerBytesPerUnit",
                                                        "ShowPositionIfNotFocused",
                                                        "UnicodeChars",
                                                        "UnicodeBigEndian",
                                                        "BytesPerBlock",
                                                        "SeparateBlocksInCharField",
                                                        "FindProgress",
                                                        "RulerNumberBase",
                                                        "Colors.CrooshairBackground",
                                                        "AutoBytesPerRow"};
    return names;
}

bool THexSettingsText::SameName(std::string_view a, std::string_view b) {
    return ascii::SameText(a, b);
}

bool THexSettingsText::IsListed(std::string_view name) {
    const auto& names = PublicNames();
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view listed) { return SameName(listed, name); });
}

std::vector<THexSettingsText::TLine> THexSettingsText::SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            text = {};
        else
            text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            lines.push_back(
                {std::string(Trimmed(line.substr(0, equals))), std::string(line.substr(equals + 1))});
    }
    return lines;
}

std::string THexSettingsText::JoinLines(const std::vector<TLine>& lines) {
    std::string text;
    for (const TLine& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line.Name;
        text += '=';
        text += line.Value;
    }
    return text;
}

std::optional<int64_t> THexSettingsText::IntegerOf(std::string_view value) {
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

std::optional<bool> THexSettingsText::BoolOf(std::string_view value) {
    if (SameName(value, "True"))
        return true;
    if (SameName(value, "False"))
        return false;
    if (const auto number = IntegerOf(value))
        return *number != 0;
    return std::nullopt;
}
