// The editor's public settings as "name=value" lines: one explicit table of every setting with how its
// value is written and read. Integers and colours are decimal numbers (colours as blue, green, red
// bytes: R + 256 G + 65536 B), enumerations and sets their ordinal numbers, booleans True and False,
// texts as they stand.
#include "EHexEditor.h"
#include "ScopeGuard.h"
#include "THexEditorEx.h"
#include "THexSettingsText.h"

#include <QPalette>

#include <algorithm>
#include <array>
#include <limits>

using hexdetail::FormatMessage;

namespace {

using E = THexEditorEx;
using TGet = std::string (*)(E&);
using TSet = void (*)(E&, const std::string& value);

// One row of the settings table: the name matched by SameName, and plain function pointers to read
// and write the value as text. Captureless lambdas convert to these pointers, which is why the
// entry makers below take member pointers as template arguments rather than capturing them.
struct TSetting {
    const char* Name;
    TGet Get;
    TSet Set;
};

// Every parse failure ends here with an EHexEditor naming the rejected text, so callers never see
// a half-parsed value.
[[noreturn]] void InvalidValue(const std::string& value) {
    throw EHexEditor(FormatMessage("Invalid property value \"%s\"", value.c_str()));
}

[[nodiscard]] bool BoolOf(const std::string& value) {
    // An empty result means the text is not a recognised boolean.
    const auto result = THexSettingsText::BoolOf(value);
    if (!result)
        InvalidValue(value);
    return *result;
}

[[nodiscard]] int IntOf(const std::string& value) {
    const auto number = THexSettingsText::IntegerOf(value);
    // Numbers that are not text-parsable or do not fit an int are rejected, not truncated.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        InvalidValue(value);
    return static_cast<int>(*number);
}

// An ordinal number or one of the names, any case.
template <size_t N>
[[nodiscard]] int OrdinalOf(const std::string& value, const std::array<const char*, N>& names) {
    // Names are tried before numbers: with TranslationNames, "tkBCD" gives 4, "3" gives 3, and "6"
    // is rejected because only 0 to 5 exist.
    for (size_t i = 0; i < N; ++i) {
        if (THexSettingsText::SameName(value, names[i]))
            return static_cast<int>(i);
    }
    const int number = IntOf(value);
    if (number < 0 || number >= static_cast<int>(N))
        InvalidValue(value);
    return number;
}

// The position of each name is its enumeration ordinal, which is also the number the getters
// write.
constexpr std::array<const char*, 6> TranslationNames = {"tkAsIs", "tkDos8", "tkASCII",
                                                         "tkMac",  "tkBCD",  "tkCustom"};
constexpr std::array<const char*, 4> CaretKindNames = {"ckFull", "ckLeft", "ckBottom", "ckAuto"};

[[nodiscard]] std::string ColorText(const QColor& color) {
    // Red fills the low byte, green the next and blue the third: pure red is 255, pure green
    // 65280, pure blue 16711680.
    return std::to_string(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// Negative numbers are the system colours of settings written on Windows (0x80000000 + index); they
// become the palette colour of the same role.
[[nodiscard]] QColor SystemColor(int index) {
    struct TRole {
        int Index;
        QPalette::ColorRole Role;
    };
    // Indexes not in this table give an invalid QColor, which ColorOf then rejects.
    static constexpr TRole Roles[] = {{5, QPalette::Base},         {8, QPalette::Text},
                                      {13, QPalette::Highlight},   {14, QPalette::HighlightedText},
                                      {15, QPalette::Button},      {16, QPalette::Dark},
                                      {18, QPalette::ButtonText},  {20, QPalette::Light},
                                      {23, QPalette::ToolTipText}, {24, QPalette::ToolTipBase},
                                      {4, QPalette::Window},       {17, QPalette::PlaceholderText}};
    const auto* found =
        std::find_if(std::begin(Roles), std::end(Roles), [&](const TRole& r) { return r.Index == index; });
    // The colour comes from a default QPalette in its Active group, so it follows the current
    // application palette.
    return found == std::end(Roles) ? QColor() : QPalette().color(QPalette::Active, found->Role);
}

[[nodiscard]] QColor ColorOf(const std::string& value) {
    QColor color;
    if (const auto number = THexSettingsText::IntegerOf(value)) {
        // Numbers from 0 to 0xFFFFFF are read back in ColorText's byte order, e.g. 65280 gives
        // green 255.
        if (*number >= 0 && *number <= 0xFFFFFF)
            color = QColor(static_cast<int>(*number & 0xFF), static_cast<int>((*number >> 8) & 0xFF),
                           static_cast<int>((*number >> 16) & 0xFF));
        else if (*number >= std::numeric_limits<int>::min() && *number < 0 &&
                 (*number & 0xFF000000) == 0xFF000000)
            color = SystemColor(static_cast<int>(*number & 0xFFFFFF));
    } else {
        // Text that is not a number is handed to QColor as a colour name, such as "#ff0000" or
        // "red".
        color = QColor(QString::fromStdString(value));
    }
    // Numbers outside both ranges, unknown system indexes and unknown names all leave the colour
    // invalid and are rejected.
    if (!color.isValid())
        InvalidValue(value);
    return color;
}

// --- Entry makers for the common shapes ---

template <bool (TCustomHexEditor::*Get)() const, void (TCustomHexEditor::*Set)(bool)>
constexpr TSetting Bool(const char* name) {
    // Entry maker for boolean properties of TCustomHexEditor, written as
    // THexSettingsText::BoolText and read through BoolOf.
    return {name, [](E& e) { return THexSettingsText::BoolText((e.*Get)()); },
            [](E& e, const std::string& v) { (e.*Set)(BoolOf(v)); }};
}

// Same shape as Bool, for properties declared on THexEditorEx itself.
template <bool (THexEditorEx::*Get)() const, void (THexEditorEx::*Set)(bool)>
constexpr TSetting BoolEx(const char* name) {
    return {name, [](E& e) { return THexSettingsText::BoolText((e.*Get)()); },
            [](E& e, const std::string& v) { (e.*Set)(BoolOf(v)); }};
}

// Same shape again, reaching the property through the editor's Core().
template <bool (THexEditorCore::*Get)() const, void (THexEditorCore::*Set)(bool)>
constexpr TSetting CoreBool(const char* name) {
    return {name, [](E& e) { return THexSettingsText::BoolText((e.Core().*Get)()); },
            [](E& e, const std::string& v) { (e.Core().*Set)(BoolOf(v)); }};
}

// Integer properties are written with std::to_string and read through IntOf, with no range check
// beyond int.
template <int (TCustomHexEditor::*Get)() const, void (TCustomHexEditor::*Set)(int)>
constexpr TSetting Int(const char* name) {
    return {name, [](E& e) { return std::to_string((e.*Get)()); },
            [](E& e, const std::string& v) { (e.*Set)(IntOf(v)); }};
}

template <QColor THexColors::*Member>
constexpr TSetting Color(const char* name) {
    // Colours are written with ColorText, so they read back through ColorOf unchanged.
    return {name, [](E& e) { return ColorText(e.Colors().*Member); },
            [](E& e, const std::string& v) {
                // The whole colour set is copied, one member changed and the set written back, so
                // the other colours keep their values.
                THexColors colors = e.Colors();
                colors.*Member = ColorOf(v);
                e.SetColors(colors);
            }};
}

template <typename F>
void ChangePrintOptions(E& e, F&& change) {
    // Print options are handled as a copy for the same reason: only one field changes and the rest
    // are written back as they were.
    THexPrintOptions options = e.PrintOptions();
    change(options);
    e.SetPrintOptions(options);
}

template <int (THexPrintOptions::*Get)() const, void (THexPrintOptions::*Set)(int)>
constexpr TSetting Margin(const char* name) {
    // Margins are plain integers; the setter keeps all other print options through
    // ChangePrintOptions.
    return {name, [](E& e) { return std::to_string((e.PrintOptions().*Get)()); },
            [](E& e, const std::string& v) {
                ChangePrintOptions(e, [&](THexPrintOptions& o) { (o.*Set)(IntOf(v)); });
            }};
}

// Font style as a set: bold 1, italic 2, underline 4, strike-out 8.
[[nodiscard]] int StyleOf(const QFont& font) {
    // Each style bit is independent, so bold and italic give 3 and bold with underline gives 5.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

void ApplyStyle(QFont& font, const std::string& value) {
    const int style = IntOf(value);
    // 0 to 15 covers every combination of the four bits; anything else is rejected instead of
    // masked.
    if (style < 0 || style > 15)
        InvalidValue(value);
    // Each of the four flags is set or cleared, so a value replaces the whole style rather than
    // adding to it.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
}

[[nodiscard]] int SizeOf(const QFont& font) {
    // When pointSize() is not positive the fractional size is rounded half up, e.g. 9.6 becomes
    // 10.
    return font.pointSize() > 0 ? font.pointSize() : static_cast<int>(font.pointSizeF() + 0.5);
}

void ApplySize(QFont& font, const std::string& value) {
    const int size = IntOf(value);
    // Sizes from 1 to 1000 points are accepted.
    if (size < 1 || size > 1000)
        InvalidValue(value);
    font.setPointSize(size);
}

// The editor font is the widget's font; its colour is the palette's text colour.
template <typename F>
void ChangeFont(E& e, F&& change) {
    // The font is copied, changed and set again, so one setting changes one attribute and keeps
    // the others.
    QFont font = e.font();
    change(font);
    e.setFont(font);
}

template <typename F>
void ChangePrintFont(E& e, F&& change) {
    QFont font = e.PrintFont();
    change(font);
    // Changing a part of the print font keeps UseEditorFontForPrinting as it is.
    const bool useEditorFont = e.UseEditorFontForPrinting();
    e.SetPrintFont(font);
    e.SetUseEditorFontForPrinting(useEditorFont);
}

// Table order does not decide the written order, which follows THexSettingsText::PublicNames;
// lookups take the first entry whose name matches.
const TSetting Settings[] = {
    Bool<&TCustomHexEditor::ShowRuler, &TCustomHexEditor::SetShowRuler>("ShowRuler"),
    Bool<&TCustomHexEditor::DrawGutter3D, &TCustomHexEditor::SetDrawGutter3D>("DrawGutter3D"),
    {"CreateBackup", [](E& e) { return THexSettingsText::BoolText(e.Core().CreateBackup()); },
     [](E& e, const std::string& v) { e.Core().SetCreateBackup(BoolOf(v)); }},
    {"BackupExtension", [](E& e) { return e.Core().BackupExtension(); },
     [](E& e, const std::string& v) { e.Core().SetBackupExtension(v); }},
    BoolEx<&E::OleDragDrop, &E::SetOleDragDrop>("OleDragDrop"),
    CoreBool<&THexEditorCore::ClipboardAsHexText, &THexEditorCore::SetClipboardAsHexText>(
        "ClipboardAsHexText"),
    BoolEx<&E::FlushClipboardAtShutDown, &E::SetFlushClipboardAtShutDown>("FlushClipboardAtShutDown"),
    BoolEx<&E::SupportsOtherClipFormats, &E::SetSupportsOtherClipFormats>("SupportsOtherClipFormats"),
    BoolEx<&E::UseEditorFontForPrinting, &E::SetUseEditorFontForPrinting>("UseEditorFontForPrinting"),
    Bool<&TCustomHexEditor::ZoomOnWheel, &TCustomHexEditor::SetZoomOnWheel>("ZoomOnWheel"),
    Int<&TCustomHexEditor::BytesPerRow, &TCustomHexEditor::SetBytesPerRow>("BytesPerRow"),
    Int<&TCustomHexEditor::BytesPerColumn, &TCustomHexEditor::SetBytesPerColumn>("BytesPerColumn"),
    {"Translation", [](E& e) { return std::to_string(static_cast<int>(e.Translation())); },
     [](E& e, const std::string& v) {
         // Accepts a translation name or its ordinal; the getter always writes the ordinal.
         e.SetTranslation(static_cast<THexTranslationKind>(OrdinalOf(v, TranslationNames)));
     }},
    {"OffsetFormat", [](E& e) { return e.OffsetFormat(); },
     [](E& e, const std::string& v) { e.SetOffsetFormat(v); }},
    {"CaretKind", [](E& e) { return std::to_string(static_cast<int>(e.CaretKind())); },
     [](E& e, const std::string& v) {
         // Caret kinds likewise: "ckAuto" or "3" both select the fourth kind.
         e.SetCaretKind(static_cast<THexCaretKind>(OrdinalOf(v, CaretKindNames)));
     }},
    Bool<&TCustomHexEditor::FocusFrame, &TCustomHexEditor::SetFocusFrame>("FocusFrame"),
    Bool<&TCustomHexEditor::SwapNibbles, &TCustomHexEditor::SetSwapNibbles>("SwapNibbles"),
    // One character; empty switches masking off, a longer number is a character code.
    {"MaskChar",
     [](E& e) { return e.MaskChar() == 0 ? std::string() : QString(QChar(e.MaskChar())).toStdString(); },
     [](E& e, const std::string& v) {
         // Text of zero or one character is the mask character itself, so "*" stores 42 and a
         // single "5" stores the character '5', not code 5.
         const QString text = QString::fromStdString(v);
         if (text.size() <= 1) {
             e.SetMaskChar(text.isEmpty() ? char16_t{0} : text.at(0).unicode());
             return;
         }
         // Longer text must be a code from 0 to 0xFFFF: "65" stores 'A', and "AB" is rejected
         // because it is no number.
         const int code = IntOf(v);
         if (code < 0 || code > 0xFFFF)
             InvalidValue(v);
         e.SetMaskChar(static_cast<char16_t>(code));
     }},
    CoreBool<&THexEditorCore::NoSizeChange, &THexEditorCore::SetNoSizeChange>("NoSizeChange"),
    CoreBool<&THexEditorCore::AllowInsertMode, &THexEditorCore::SetAllowInsertMode>("AllowInsertMode"),
    Bool<&TCustomHexEditor::DrawGridLines, &TCustomHexEditor::SetDrawGridLines>("DrawGridLines"),
    CoreBool<&THexEditorCore::ReadOnlyView, &THexEditorCore::SetReadOnlyView>("ReadOnlyView"),
    Bool<&TCustomHexEditor::HideSelection, &TCustomHexEditor::SetHideSelection>("HideSelection"),
    Bool<&TCustomHexEditor::GraySelectionIfNotFocused, &TCustomHexEditor::SetGraySelectionIfNotFocused>(
        "GraySelectionIfNotFocused"),
    Int<&TCustomHexEditor::GutterWidth, &TCustomHexEditor::SetGutterWidth>("GutterWidth"),
    {"MaxUndo", [](E& e) { return std::to_string(e.Core().MaxUndo()); },
     [](E& e, const std::string& v) { e.Core().SetMaxUndo(IntOf(v)); }},
    CoreBool<&THexEditorCore::InsertMode, &THexEditorCore::SetInsertMode>("InsertMode"),
    Bool<&TCustomHexEditor::HexLowerCase, &TCustomHexEditor::SetHexLowerCase>("HexLowerCase"),
    Color<&THexColors::Background>("Colors.Background"),
    Color<&THexColors::ChangedBackground>("Colors.ChangedBackground"),
    Color<&THexColors::ChangedText>("Colors.ChangedText"),
    Color<&THexColors::CursorFrame>("Colors.CursorFrame"),
    Color<&THexColors::NonFocusCursorFrame>("Colors.NonFocusCursorFrame"),
    Color<&THexColors::Offset>("Colors.Offset"),
    Color<&THexColors::OddColumn>("Colors.OddColumn"),
    Color<&THexColors::EvenColumn>("Colors.EvenColumn"),
    Color<&THexColors::CurrentOffsetBackground>("Colors.CurrentOffsetBackground"),
    Color<&THexColors::OffsetBackground>("Colors.OffsetBackGround"),
    Color<&THexColors::CurrentOffset>("Colors.CurrentOffset"),
    Color<&THexColors::ActiveFieldBackground>("Colors.ActiveFieldBackground"),
    Color<&THexColors::Grid>("Colors.Grid"),
    {"PrintFont.Charset", [](E& e) { return std::to_string(e.PrintFontCharset()); },
     [](E& e, const std::string& v) { e.SetPrintFontCharset(IntOf(v)); }},
    {"PrintFont.Color", [](E& e) { return ColorText(e.PrintFontColor()); },
     [](E& e, const std::string& v) { e.SetPrintFontColor(ColorOf(v)); }},
    {"PrintFont.Name", [](E& e) { return e.PrintFont().family().toStdString(); },
     [](E& e, const std::string& v) {
         // The family changes; size, style and the editor-font flag stay as they were.
         ChangePrintFont(e, [&](QFont& f) { f.setFamily(QString::fromStdString(v)); });
     }},
    {"PrintFont.Size", [](E& e) { return std::to_string(SizeOf(e.PrintFont())); },
     [](E& e, const std::string& v) { ChangePrintFont(e, [&](QFont& f) { ApplySize(f, v); }); }},
    {"PrintFont.Style", [](E& e) { return std::to_string(StyleOf(e.PrintFont())); },
     [](E& e, const std::string& v) { ChangePrintFont(e, [&](QFont& f) { ApplyStyle(f, v); }); }},
    Margin<&THexPrintOptions::MarginLeft, &THexPrintOptions::SetMarginLeft>("PrintOptions.MarginLeft"),
    Margin<&THexPrintOptions::MarginTop, &THexPrintOptions::SetMarginTop>("PrintOptions.MarginTop"),
    Margin<&THexPrintOptions::MarginRight, &THexPrintOptions::SetMarginRight>("PrintOptions.MarginRight"),
    Margin<&THexPrintOptions::MarginBottom, &THexPrintOptions::SetMarginBottom>("PrintOptions.MarginBottom"),
    {"PrintOptions.PageHeader", [](E& e) { return e.PrintOptions().PageHeader(); },
     [](E& e, const std::string& v) {
         // Header and footer texts are stored as given, with no parsing.
         ChangePrintOptions(e, [&](THexPrintOptions& o) { o.SetPageHeader(v); });
     }},
    {"PrintOptions.PageFooter", [](E& e) { return e.PrintOptions().PageFooter(); },
     [](E& e, const std::string& v) {
         ChangePrintOptions(e, [&](THexPrintOptions& o) { o.SetPageFooter(v); });
     }},
    {"PrintOptions.Flags", [](E& e) { return std::to_string(e.PrintOptions().Flags()); },
     [](E& e, const std::string& v) {
         // Flags are a set written as its number; negative numbers are rejected, any other int is
         // cast as it stands.
         const int flags = IntOf(v);
         if (flags < 0)
             InvalidValue(v);
         ChangePrintOptions(e, [&](THexPrintOptions& o) { o.SetFlags(static_cast<THexPrintFlags>(flags)); });
     }},
    {"Font.Charset", [](E& e) { return std::to_string(e.FontCharset()); },
     [](E& e, const std::string& v) { e.SetFontCharset(IntOf(v)); }},
    {"Font.Color", [](E& e) { return ColorText(e.palette().color(QPalette::Text)); },
     [](E& e, const std::string& v) {
         // The font colour lives in the widget palette's Text role, so it is read and written
         // there.
         QPalette palette = e.palette();
         palette.setColor(QPalette::Text, ColorOf(v));
         e.setPalette(palette);
     }},
    {"Font.Name", [](E& e) { return e.font().family().toStdString(); },
     [](E& e, const std::string& v) {
         // The editor font is the widget font, changed one attribute at a time through ChangeFont.
         ChangeFont(e, [&](QFont& f) { f.setFamily(QString::fromStdString(v)); });
     }},
    {"Font.Size", [](E& e) { return std::to_string(SizeOf(e.font())); },
     [](E& e, const std::string& v) { ChangeFont(e, [&](QFont& f) { ApplySize(f, v); }); }},
    {"Font.Style", [](E& e) { return std::to_string(StyleOf(e.font())); },
     [](E& e, const std::string& v) { ChangeFont(e, [&](QFont& f) { ApplyStyle(f, v); }); }},
    Int<&TCustomHexEditor::BytesPerUnit, &TCustomHexEditor::SetBytesPerUnit>("BytesPerUnit"),
    Int<&TCustomHexEditor::RulerBytesPerUnit, &TCustomHexEditor::SetRulerBytesPerUnit>("RulerBytesPerUnit"),
    Bool<&TCustomHexEditor::ShowPositionIfNotFocused, &TCustomHexEditor::SetShowPositionIfNotFocused>(
        "ShowPositionIfNotFocused"),
    Bool<&TCustomHexEditor::UnicodeChars, &TCustomHexEditor::SetUnicodeChars>("UnicodeChars"),
    Bool<&TCustomHexEditor::UnicodeBigEndian, &TCustomHexEditor::SetUnicodeBigEndian>("UnicodeBigEndian"),
    Int<&TCustomHexEditor::BytesPerBlock, &TCustomHexEditor::SetBytesPerBlock>("BytesPerBlock"),
    Bool<&TCustomHexEditor::SeparateBlocksInCharField, &TCustomHexEditor::SetSeparateBlocksInCharField>(
        "SeparateBlocksInCharField"),
    CoreBool<&THexEditorCore::FindProgress, &THexEditorCore::SetFindProgress>("FindProgress"),
    Int<&TCustomHexEditor::RulerNumberBase, &TCustomHexEditor::SetRulerNumberBase>("RulerNumberBase"),
    Bool<&TCustomHexEditor::AutoBytesPerRow, &TCustomHexEditor::SetAutoBytesPerRow>("AutoBytesPerRow"),
};

// A linear search by SameName; nullptr means the table has no such name.
[[nodiscard]] const TSetting* FindSetting(std::string_view name) {
    const auto* found = std::find_if(std::begin(Settings), std::end(Settings), [&](const TSetting& s) {
        return THexSettingsText::SameName(s.Name, name);
    });
    return found == std::end(Settings) ? nullptr : found;
}

} // namespace

bool THexEditorEx::IsPublicSetting(std::string_view name) {
    // Names not listed in THexSettingsText are never public, whatever the handler says.
    if (!THexSettingsText::IsListed(name))
        return false;
    // Listed names default to public; the OnQueryPublicProperty handler may change the answer for
    // each name.
    bool isPublic = true;
    if (OnQueryPublicProperty)
        OnQueryPublicProperty(*this, std::string(name), isPublic);
    return isPublic;
}

std::string THexEditorEx::SettingsAsText() {
    std::vector<THexSettingsText::TLine> lines;
    // Output follows PublicNames order; names without a table entry or refused by the handler are
    // left out.
    for (const std::string_view name : THexSettingsText::PublicNames()) {
        const TSetting* setting = FindSetting(name);
        if (setting != nullptr && IsPublicSetting(name))
            lines.push_back({std::string(name), setting->Get(*this)});
    }
    return THexSettingsText::JoinLines(lines);
}

void THexEditorEx::SettingsFromText(std::string_view text) {
    // Painting is held while the settings change, and the guard releases it on every exit,
    // including when a setting throws.
    HoldPaint();
    const TScopeGuard release([this] { ReleasePaint(); });
    // Lines are applied in text order, so a repeated name ends with its last value; lines applied
    // before a failure stay applied.
    for (const THexSettingsText::TLine& line : THexSettingsText::SplitLines(text)) {
        // Names that are not public are skipped silently.
        if (!IsPublicSetting(line.Name))
            continue;
        const TSetting* setting = FindSetting(line.Name);
        // A public name with no table entry is an error rather than being skipped.
        if (setting == nullptr)
            throw EHexEditor(FormatMessage("Property %s does not exist", line.Name.c_str()));
        setting->Set(*this, line.Value);
    }
}
