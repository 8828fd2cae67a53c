// The editor's settings as text: what is written, how it reads back, the veto handler.
#include "HexWidgetFixture.h"

#include <QPalette>

namespace {

[[nodiscard]] bool HasLine(const std::string& text, const std::string& line) {
    // Wrapping both sides in newlines makes the first and last line match as whole lines too, and
    // keeps "BytesPerRow=16" from matching "BytesPerRow=160".
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

[[nodiscard]] std::string ColorNumber(const QColor& color) {
    // Red goes in the lowest byte: QColor(255, 0, 0) gives 255, which is why "COLORS.GRID=255"
    // below reads as red, and (1, 2, 3) gives 1 + 512 + 196608 = 197121.
    return std::to_string(color.red() + color.green() * 256 + color.blue() * 65536);
}

// An empty subclass that only gives these tests their own suite name.
class THexSettingsTest : public THexWidgetTest {};

} // namespace

TEST_F(THexSettingsTest, FreshEditorWritesItsSettings) {
    THexEditorEx fresh;
    const std::string text = fresh.SettingsAsText();
    EXPECT_TRUE(HasLine(text, "BytesPerRow=16")) << text;
    // A fresh editor's grid colour is the palette's Button colour.
    EXPECT_TRUE(HasLine(text, "Colors.Grid=" + ColorNumber(fresh.palette().color(QPalette::Button))));
    EXPECT_TRUE(HasLine(text, "Colors.ChangedBackground=" + ColorNumber(QColor(255, 255, 168))));
    EXPECT_TRUE(HasLine(text, "PrintOptions.Flags=6"));
    EXPECT_TRUE(HasLine(text, "PrintOptions.MarginLeft=20"));
    EXPECT_TRUE(HasLine(text, "OleDragDrop=False"));
    EXPECT_TRUE(HasLine(text, "MaskChar=."));
    EXPECT_EQ(text.find("Crooshair"), std::string::npos);
    EXPECT_EQ(text.find("Version"), std::string::npos);
    // A fresh editor writes exactly 67 newline-terminated lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 67);
}

TEST_F(THexSettingsTest, SettingsRoundTripToAnotherEditor) {
    // Settings of many kinds are changed (numbers, enums, characters, flags, colours, print
    // options, font), so the round trip covers each way a value is written.
    Editor->SetBytesPerRow(8);
    Editor->SetCaretKind(THexCaretKind::ckLeft);
    Editor->SetMaskChar(u'#');
    Editor->SetOleDragDrop(true);
    Core().SetBackupExtension(".old");
    Core().SetMaxUndo(4096);
    THexColors colors = Editor->Colors();
    colors.Grid = QColor(1, 2, 3);
    Editor->SetColors(colors);
    THexPrintOptions options;
    options.SetPageHeader("Dump = header");
    options.SetMarginTop(7);
    options.SetFlags(HexPrintFlag(THexPrintFlag::pfIncludeRuler));
    Editor->SetPrintOptions(options);
    QFont font = Editor->font();
    font.setPointSize(14);
    font.setItalic(true);
    Editor->setFont(font);
    const std::string text = Editor->SettingsAsText();

    THexEditorEx other;
    other.SettingsFromText(text);
    // Reading the text into a fresh editor and writing it again reproduces the text exactly.
    EXPECT_EQ(other.SettingsAsText(), text);
    EXPECT_EQ(other.BytesPerRow(), 8);
    EXPECT_EQ(other.Colors().Grid, QColor(1, 2, 3));
    EXPECT_EQ(other.PrintOptions(), options);
    EXPECT_EQ(other.font().pointSize(), 14);
    EXPECT_TRUE(other.font().italic());
    EXPECT_EQ(other.MaskChar(), u'#');
    // No paint hold is left open after loading.
    EXPECT_EQ(other.PaintHold(), 0);
}

TEST_F(THexSettingsTest, NamesReadWithoutCaseAndUnlistedNamesAreSkipped) {
    Editor->SettingsFromText(
        "bytesperrow=8\r\nTag=5\nCOLORS.GRID=255\ntranslation=tkMac\nCaretKind=2\nnonsense");
    EXPECT_EQ(Editor->BytesPerRow(), 8);
    EXPECT_EQ(Editor->Colors().Grid, QColor(255, 0, 0));
    EXPECT_EQ(Editor->Translation(), THexTranslationKind::tkMac);
    EXPECT_EQ(Editor->CaretKind(), THexCaretKind::ckBottom);
    // A system colour number of settings written on Windows takes the palette's colour of that role.
    Editor->SettingsFromText("Colors.Grid=-16777201");
    EXPECT_EQ(Editor->Colors().Grid, Editor->palette().color(QPalette::Button));
}

TEST_F(THexSettingsTest, AFailingLineKeepsTheLinesBeforeIt) {
    // Each case is a valid line, a failing line, then a valid line; the error must leave the first
    // line applied and the third never read.
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"ShowRuler=False\nBytesPerRow=0\nDrawGridLines=True", "Invalid bytes per line argument"},
        {"ShowRuler=False\nColors.CrooshairBackground=0\nDrawGridLines=True",
         "Property Colors.CrooshairBackground does not exist"},
        {"ShowRuler=False\nFocusFrame=perhaps\nDrawGridLines=True", "Invalid property value \"perhaps\""},
        {"ShowRuler=False\nMaxUndo=99999999999\nDrawGridLines=True",
         "Invalid property value \"99999999999\""},
        {"ShowRuler=False\nColors.Grid=16777216\nDrawGridLines=True", "Invalid property value \"16777216\""},
        {"ShowRuler=False\nPrintOptions.Flags=64\nDrawGridLines=True", "Invalid print flags 64"},
    };
    for (const auto& c : cases) {
        // Both settings are reset before each case so that the first line of every case has
        // something to change.
        Editor->SetShowRuler(true);
        Editor->SetDrawGridLines(false);
        ExpectHexError([&] { Editor->SettingsFromText(c.Text); }, c.Message);
        EXPECT_FALSE(Editor->ShowRuler()) << c.Text;
        EXPECT_FALSE(Editor->DrawGridLines()) << c.Text;
        // Even after the error, no paint hold remains and updates are enabled again.
        EXPECT_EQ(Editor->PaintHold(), 0);
        EXPECT_TRUE(Editor->updatesEnabled());
    }
}

TEST_F(THexSettingsTest, VetoedNamesAreNeitherWrittenNorRead) {
    std::vector<std::string> asked;
    Editor->OnQueryPublicProperty = [&](THexEditorEx&, const std::string& name, bool& isPublic) {
        // Every name asked about is recorded, and only the exact name "MaxUndo" is vetoed.
        asked.push_back(name);
        if (name == "MaxUndo")
            isPublic = false;
    };
    EXPECT_FALSE(Editor->IsPublicSetting("MaxUndo"));
    EXPECT_TRUE(Editor->IsPublicSetting("maxundo")); // the handler compares as it likes
    EXPECT_FALSE(Editor->IsPublicSetting("Tag"));
    // "Tag" is refused without asking the handler, so unlisted names are settled before it is
    // called.
    EXPECT_EQ(asked, (std::vector<std::string>{"MaxUndo", "maxundo"}));

    // A vetoed name is not written, and on reading its line is skipped without error while
    // GutterWidth on the next line still applies.
    EXPECT_EQ(Editor->SettingsAsText().find("MaxUndo="), std::string::npos);
    Core().SetMaxUndo(1);
    Editor->SettingsFromText("MaxUndo=500\nGutterWidth=90");
    EXPECT_EQ(Core().MaxUndo(), 1);
    EXPECT_EQ(Editor->GutterWidth(), 90);
}

TEST_F(THexSettingsTest, PrintFontStartsAsTheEditorFontAndAssigningItStopsFollowing) {
    THexEditorEx editor;
    // Until a print font is assigned the editor's font is used, and loading PrintFont.Size keeps
    // that link.
    EXPECT_EQ(editor.PrintFont(), editor.font());
    EXPECT_TRUE(editor.UseEditorFontForPrinting());
    editor.SettingsFromText("PrintFont.Size=20");
    EXPECT_EQ(editor.PrintFont().pointSize(), 20);
    EXPECT_TRUE(editor.UseEditorFontForPrinting());
    QFont font = editor.PrintFont();
    font.setBold(true);
    editor.SetPrintFont(font);
    // SetPrintFont ends the following, and the bold font is written with Style=1.
    EXPECT_FALSE(editor.UseEditorFontForPrinting());
    EXPECT_TRUE(editor.SettingsAsText().find("PrintFont.Style=1") != std::string::npos);
}
