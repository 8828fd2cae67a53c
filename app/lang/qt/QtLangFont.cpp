/*
 * Applies a language file's font description to a Qt widget. ColorOf turns a file colour into a
 * QColor, or into nothing when the widget's colours should stay. ApplyLangFont starts from a copy
 * of Base and changes only the attributes the file sets. It then sets the font on the widget. When
 * the colour resolves, it writes that colour into the widget's text roles.
 */
#include "QtLangFont.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <optional>

namespace {

// A file colour as a QColor: 0x00BBGGRR, or a system colour looked up in the palette.
std::optional<QColor> ColorOf(TLangFont::TColor Color, const QPalette& Palette) {
    // Returning nothing makes ApplyLangFont leave the palette untouched.
    if (Color == TLangFont::DefaultColor || Color == TLangFont::NoColor)
        return std::nullopt;
    if (Color & TLangFont::SystemColorFlag) {
        // Only the low byte picks the role, and any index not listed falls back to the window text
        // colour of the given palette.
        switch (Color & 0xFF) {
        case 5:
            return Palette.color(QPalette::Base);
        case 13:
            return Palette.color(QPalette::Highlight);
        case 14:
            return Palette.color(QPalette::HighlightedText);
        case 15:
            return Palette.color(QPalette::Button);
        case 17:
            return Palette.color(QPalette::Disabled, QPalette::WindowText);
        case 18:
            return Palette.color(QPalette::ButtonText);
        case 23:
            return Palette.color(QPalette::ToolTipText);
        case 24:
            return Palette.color(QPalette::ToolTipBase);
        default:
            return Palette.color(QPalette::WindowText);
        }
    }
    // A plain colour without the system flag must fit in 24 bits; anything larger is ignored
    // rather than truncated.
    if (Color > 0xFFFFFF)
        return std::nullopt;
    // Red comes from the low byte, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

} // namespace

void ApplyLangFont(QWidget& Widget, const TLangFont& Font, const QFont& Base) {
    QFont font = Base;
    if (Font.Name)
        font.setFamily(QString::fromStdString(*Font.Name));
    if (Font.Size)
        font.setPointSize(*Font.Size);
    // A present Style sets all four flags, so an attribute whose bit is missing is switched off
    // even if Base had it.
    if (Font.Style) {
        font.setBold(*Font.Style & TLangFont::Bold);
        font.setItalic(*Font.Style & TLangFont::Italic);
        font.setUnderline(*Font.Style & TLangFont::Underline);
        font.setStrikeOut(*Font.Style & TLangFont::StrikeOut);
    }
    // Any pitch other than FixedPitch clears fixed pitch.
    if (Font.Pitch)
        font.setFixedPitch(*Font.Pitch == TLangFont::FixedPitch);
    Widget.setFont(font);
    if (Font.Color) {
        // System colours resolve against the widget's current palette, so they follow whatever
        // palette it already has.
        if (const auto color = ColorOf(*Font.Color, Widget.palette())) {
            QPalette palette = Widget.palette();
            // Only these three foreground roles change; backgrounds and highlights keep their
            // colours.
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(role, *color);
            Widget.setPalette(palette);
        }
    }
}
