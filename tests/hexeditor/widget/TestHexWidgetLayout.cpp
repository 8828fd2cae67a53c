// Layout: cell widths, rows, the offset format, the ruler, the character field's texts and the setters.
#include "HexWidgetFixture.h"

#include <QWheelEvent>

namespace {

// Checks the layout arithmetic and settings: column widths for the default 16-byte row and for
// grouping gaps, row counts, cell and caret conversions, offset formats and their errors, the
// automatic gutter, ruler and character texts, setter checks, automatic bytes per row and wheel
// handling. Wheel builds a vertical wheel event at the viewport's centre with the given delta and
// modifiers and sends it straight to the viewport, so scrolling and zooming run without a real
// mouse. Most numbers follow from the fixture defaults: 16 bytes per row, two rows before the
// first data row and a gutter of 78 pixels.
void Wheel(TCustomHexEditor& editor, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(editor.viewport()->width() / 2.0, editor.viewport()->height() / 2.0);
    QWheelEvent event(at, editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(editor.viewport(), &event);
}

} // namespace

TEST_F(THexWidgetTest, MainWindowSettingsGiveOneGapPerByteAndTwoAfterTheRow) {
    const THexLayout& layout = Editor->Layout();
    const int w = Editor->CharWidth();
    // Column 0 is the gutter and 1 a gap; each byte has a high-digit and a low-digit column,
    // 2..33; 34 is the separator and 35..50 are the characters, so 3 * 16 + 3 = 51.
    ASSERT_EQ(layout.ColCount(), 3 * 16 + 3);
    EXPECT_EQ(layout.ColWidth(0), 78);
    EXPECT_EQ(layout.ColWidth(1), 6);
    for (int byte = 0; byte < 16; ++byte) {
        EXPECT_EQ(layout.ColWidth(2 + 2 * byte), w) << byte;
        // A byte's low-digit column also carries the one-character gap after it.
        EXPECT_EQ(layout.ColWidth(3 + 2 * byte), 2 * w) << byte;
    }
    EXPECT_EQ(layout.ColWidth(34), w); // separator: with the last digit's gap, two characters
    for (int cell = 0; cell < 15; ++cell)
        EXPECT_EQ(layout.ColWidth(35 + cell), w + 1) << cell;
    // The last character cell carries the two-character gap that ends the row.
    EXPECT_EQ(layout.ColWidth(50), 2 * w + 1);
    EXPECT_EQ(Editor->CellHeight(), QFontMetrics(Editor->font()).height() + 2);
    // Cells are 2 pixels taller than the font, and the ruler 3 pixels taller than a cell.
    EXPECT_EQ(layout.RulerHeight(), Editor->CellHeight() + 3);
}

TEST_F(THexWidgetTest, ColumnGroupsBlocksAndRulerUnitsWidenTheirLastCell) {
    const int w = Editor->CharWidth();
    Editor->SetBytesPerColumn(2);
    Editor->SetBytesPerBlock(4);
    Editor->SetRulerBytesPerUnit(2);
    const THexLayout& layout = Editor->Layout();
    EXPECT_EQ(layout.ColWidth(3), w);                  // low digit of byte 0
    // Each grouping widens only its last byte's low digit by one character: a column group of 2
    // ends at byte 1, column 5, and a block of 4 at byte 3, column 9, which also ends a group.
    EXPECT_EQ(layout.ColWidth(5), 2 * w);              // byte 1 ends a column group
    EXPECT_EQ(layout.ColWidth(9), 3 * w);              // byte 3 ends a block
    EXPECT_EQ(layout.ColWidth(35), w + 1);             // character of byte 0
    // In the character field a ruler unit of 2 adds half a character to byte 1; byte 3 ends a unit
    // and a block, so it gets one character more.
    EXPECT_EQ(layout.ColWidth(36), w * 3 / 2 + 1);     // byte 1 ends a ruler unit
    EXPECT_EQ(layout.ColWidth(38), w * 3 / 2 + 1 + w); // byte 3 ends a unit and a block
    Editor->SetSeparateBlocksInCharField(false);
    // Without block separation in the character field, byte 3 keeps only the unit's extra half
    // character.
    EXPECT_EQ(Editor->Layout().ColWidth(38), w * 3 / 2 + 1);
}

TEST_F(THexWidgetTest, RowsFollowTheLengthAndTheEndCellOfInsertMode) {
    Fill(32);
    // Two fixed rows plus one row for each 16 bytes.
    EXPECT_EQ(Editor->RowCount(), 2 + 2);
    Core().SetInsertMode(true);
    // With exactly 32 bytes the end cell of insert mode needs a third data row; 33 bytes need it
    // in either mode.
    EXPECT_EQ(Editor->RowCount(), 2 + 3);
    Fill(33);
    EXPECT_EQ(Editor->RowCount(), 2 + 3);
    Fill(0);
    // An empty store still shows one data row in both modes.
    EXPECT_EQ(Editor->RowCount(), 3);
    Core().SetInsertMode(false);
    EXPECT_EQ(Editor->RowCount(), 3);
}

TEST_F(THexWidgetTest, CellsAndPositionsConvertBothWays) {
    const THexLayout& layout = Editor->Layout();
    // Column 2 + 2 * 5 + 1 is the low digit of byte 5, and layout row 3 is data row 1: 16 + 5 =
    // 21.
    EXPECT_EQ(layout.CaretOfCell({2 + 2 * 5 + 1, 3}), (THexCaret{21, false, true}));
    // Column 42 is character 7, and row 4 is data row 2: 32 + 7 = 39.
    EXPECT_EQ(layout.CaretOfCell({35 + 7, 4}), (THexCaret{39, true, false}));
    EXPECT_EQ(layout.CellOfCaret({39, true, false}), (THexCell{42, 4}));
    EXPECT_EQ(layout.CellOfCaret({21, false, true}), (THexCell{13, 3}));
    Editor->SetBytesPerColumn(2);
    Editor->SetUnicodeChars(true);
    // In unicode mode each character covers two bytes, so 16 bytes need 8 character columns: 32 +
    // 8 + 3 = 43.
    EXPECT_EQ(Editor->Layout().ColCount(), 2 * 16 + 8 + 3);
    // Character column 3 covers bytes 6 and 7, and either byte maps back to it.
    EXPECT_EQ(Editor->Layout().CaretOfCell({35 + 3, 2}).Position, 6);
    EXPECT_EQ(Editor->Layout().CellOfCaret({7, true, false}).Col, 35 + 3);
}

TEST_F(THexWidgetTest, OffsetFormatsGiveTheirTexts) {
    // Without the fixture's offset handler the format string builds the text.
    Editor->Core().OnGetOffsetText = nullptr;
    Fill(0x1000);
    struct TCase {
        const char* Format;
        int Position;
        const char* Text;
    } cases[] = {
        {"-!10:0x|", 0, "0x000"},   {"-!10:0x|", 0xFF0, "0xFF0"},
        {"R%-!10:|h", 0x30, "03h"}, {"r%-!10:|h", 0xFF0, "FFh"},
        {"4!A:|", 0x20, "0032"},    {"2%!10:|", 0x20, "10"},
        {"%!2:b|", 5, "b101"},      {"C%4!10:|", 0x20, "0020"},
        {"0!10:|", 0, ""},          {"", 0x10, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        Editor->SetOffsetFormat(c.Format);
        EXPECT_EQ(Editor->OffsetFormat(), c.Format);
        EXPECT_EQ(Core().OffsetText(c.Position), c.Text);
    }
    Editor->SetOffsetFormat("-!10:0x|");
    Editor->SetHexLowerCase(true);
    // The lower-case setting also applies to offset digits.
    EXPECT_EQ(Core().OffsetText(0xFA0), "0xfa0");
}

TEST_F(THexWidgetTest, BadOffsetFormatsRaiseAndKeepThePreviousFormat) {
    Editor->Core().OnGetOffsetText = nullptr;
    Editor->SetOffsetFormat("R%-!10:|h");
    struct TCase {
        const char* Format;
        const char* Message;
    } cases[] = {
        {"10", "Missing char in offset format: :"},
        {"-!:|", "Missing char in offset format: number radix"},
        {"-!10:0x", "Missing char in offset format: |"},
        {"-!11:|", "Invalid radix in offset format (11h), allowed: 02h..10h"},
        {"-!1:|", "Invalid radix in offset format (1h), allowed: 02h..10h"},
        {"3%-!10:|", "Invalid bytes per unit value 3, allowed: 1,2,4,8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Format);
        // Each bad format raises its message, and the format and its output stay as before.
        ExpectHexError([&] { Editor->SetOffsetFormat(c.Format); }, c.Message);
        EXPECT_EQ(Editor->OffsetFormat(), "R%-!10:|h");
        EXPECT_EQ(Core().OffsetText(0x20), "2h"); // four rows: one digit
    }
}

TEST_F(THexWidgetTest, AutomaticGutterFitsTheWidestOffset) {
    Editor->Core().OnGetOffsetText = nullptr;
    // -1 selects the automatic gutter width.
    Editor->SetGutterWidth(-1);
    Fill(0x1000);
    const int w = Editor->CharWidth();
    EXPECT_EQ(Editor->Layout().ColWidth(0), (5 + 1) * w + 21); // "0xFF0"
    Fill(0x100000);
    EXPECT_EQ(Editor->Layout().ColWidth(0), (7 + 1) * w + 21); // "0xFFFF0"
    FillWith(256 * 1024 * 1024, 0xFF);
    EXPECT_EQ(Editor->Layout().ColWidth(0), (9 + 1) * w + 21); // "0xFFFFFF0", the last row of 256 MiB
    EXPECT_EQ(Core().OffsetText(256 * 1024 * 1024 - 16), "0xFFFFFF0");
    Editor->SetOffsetTextHandler([](THexEditorCore&, int64_t number, std::string& text) {
        text = FormatDigits(static_cast<uint32_t>(number), 16, 8);
    });
    // An offset handler replaces the format here too, and its eight digits give the width.
    EXPECT_EQ(Editor->Layout().ColWidth(0), (8 + 1) * w + 21);
}

TEST_F(THexWidgetTest, RulerNumbersUnitsInItsBase) {
    // The ruler shows two hex digits per byte and one character per byte.
    EXPECT_EQ(Editor->RulerTexts().Hex, "000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(Editor->RulerTexts().Chars, "0123456789ABCDEF");
    EXPECT_EQ(Editor->CellText({2, 0}), "0");
    EXPECT_EQ(Editor->CellText({3, 0}), "0");
    // Column 5 is the low digit of byte 1, so it shows the "1" of "01".
    EXPECT_EQ(Editor->CellText({5, 0}), "1");
    Editor->SetRulerBytesPerUnit(4);
    Editor->SetRulerNumberBase(10);
    Editor->SetHexLowerCase(true);
    // With four-byte units in base 10, each unit is numbered with zeros across its eight digit
    // cells and with spaces across its four character cells.
    EXPECT_EQ(Editor->RulerTexts().Hex, "00000000000000010000000200000003");
    EXPECT_EQ(Editor->RulerTexts().Chars, "   0   1   2   3");
    for (const int base : {1, 17}) {
        Editor->SetRulerNumberBase(base);
        // Bases 1 and 17 are refused and the base falls back to 16.
        EXPECT_EQ(Editor->RulerNumberBase(), 16);
    }
}

TEST_F(THexWidgetTest, CharacterFieldMasksWhatCannotBeShown) {
    Core().SetByte(0, 0xFF);
    Core().SetByte(1, 0x0A);
    Core().SetByte(2, 'Q');
    Core().SetByte(3, 0xE9);
    const THexCell first = Editor->Layout().CharCellOf(0);
    // 0xFF and the newline 0x0A show as the mask character '.', while 'Q' and 0xE9 show as
    // themselves.
    EXPECT_EQ(Editor->CellText(first), ".");
    EXPECT_EQ(Editor->CellText({first.Col + 1, 2}), ".");
    EXPECT_EQ(Editor->CellText({first.Col + 2, 2}), "Q");
    EXPECT_EQ(Editor->CellText({first.Col + 3, 2}), QString(QChar(0xE9)));
    EXPECT_EQ(Editor->CellText({2, 2}), "F");
    // Column 2 of row 2 is the high digit of 0xFF, and column 5 the low digit of 0x0A.
    EXPECT_EQ(Editor->CellText({5, 2}), "A");
    Editor->SetMaskChar(0);
    // A mask character of 0 turns masking off and shows the raw codes.
    EXPECT_EQ(Editor->CellText(first), QString(QChar(0xFF)));
    EXPECT_EQ(Editor->CellText({first.Col + 1, 2}), QString(QChar(0x0A)));
    Editor->SetMaskChar(u'.');
    Editor->SetTranslation(THexTranslationKind::tkASCII);
    // The ASCII translation masks 0xE9.
    EXPECT_EQ(Editor->CellText({first.Col + 3, 2}), ".");
    Editor->SetTranslation(THexTranslationKind::tkDos8);
    EXPECT_EQ(Editor->CellText({first.Col + 3, 2}), QString(QChar(0x0398))); // CP437 0xE9
    Editor->SetTranslation(THexTranslationKind::tkBCD);
    Core().SetByte(2, 0xC1);
    EXPECT_EQ(Editor->CellText({first.Col + 2, 2}), "A");
}

TEST_F(THexWidgetTest, UnicodeModeShowsOneCharacterPerTwoBytes) {
    Core().SetByte(0, 0x41);
    Core().SetByte(1, 0x04);
    Core().SetByte(2, 0x0A);
    Core().SetByte(3, 0x00);
    Editor->SetBytesPerColumn(2);
    Editor->SetUnicodeChars(true);
    EXPECT_EQ(Editor->BytesPerUnit(), 2);
    const int first = Editor->Layout().FirstCharCol();
    // Little-endian pairs: 0x41, 0x04 reads as 0x0441; the next pair, 0x000A, is masked.
    EXPECT_EQ(Editor->CellText({first, 2}), QString(QChar(0x0441)));
    EXPECT_EQ(Editor->CellText({first + 1, 2}), ".");
    Editor->SetUnicodeBigEndian(true);
    EXPECT_EQ(Editor->CellText({first, 2}), QString(QChar(0x4104)));
    // Translations are refused in unicode mode.
    ExpectHexError([&] { Editor->SetTranslation(THexTranslationKind::tkMac); },
                   "Translations cannot be used in unicode mode");
    Editor->SetUnicodeChars(false);
    // Leaving unicode mode brings back one byte per unit.
    EXPECT_EQ(Editor->BytesPerUnit(), 1);
}

TEST_F(THexWidgetTest, SettersRefuseBadValues) {
    struct TCase {
        const char* Name;
        std::function<void()> Set;
        const char* Message;
    } cases[] = {
        {"row 0", [&] { Editor->SetBytesPerRow(0); }, "Invalid bytes per line argument"},
        {"row 257", [&] { Editor->SetBytesPerRow(257); }, "Invalid bytes per line argument"},
        {"column 0", [&] { Editor->SetBytesPerColumn(0); }, "Invalid bytes per column argument"},
        {"unit 3", [&] { Editor->SetBytesPerUnit(3); }, "Invalid bytes per unit value 3, allowed: 1,2,4,8"},
        {"ruler unit 3", [&] { Editor->SetRulerBytesPerUnit(3); },
         "Invalid ruler bytes per unit value 3, allowed: -1,1,2,4,8"},
        {"bookmark strip", [&] { Editor->SetBookmarkBitmap(QImage(100, 10, QImage::Format_RGB32)); },
         "Invalid bookmark bitmap (must be 10 x 200 px)"},
        {"unicode with odd columns", [&] { Editor->SetUnicodeChars(true); },
         "Invalid bytes per column argument"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectHexError(c.Set, c.Message);
    }
    // None of the refused setters changed a setting.
    EXPECT_EQ(Editor->BytesPerRow(), 16);
    EXPECT_FALSE(Editor->UnicodeChars());

    Editor->SetBytesPerColumn(2);
    Fill(33);
    // Unicode mode also needs an even data length and an even number of bytes per row.
    ExpectHexError([&] { Editor->SetUnicodeChars(true); }, "Cannot use unicode mode with odd-sized files");
    Fill(32);
    Editor->SetBytesPerRow(15);
    ExpectHexError([&] { Editor->SetUnicodeChars(true); }, "Invalid bytes per line argument");
    Editor->SetBytesPerRow(16);
    Editor->SetUnicodeChars(true);
    ExpectHexError([&] { Editor->SetBytesPerRow(15); }, "Invalid bytes per line argument");
    // Once unicode mode is on, an odd row length and units other than 2 are refused.
    ExpectHexError([&] { Editor->SetBytesPerUnit(4); }, "BytesPerUnit must be set to 2 in unicode mode");
}

TEST_F(THexWidgetTest, ChangingBytesPerRowKeepsCaretAndSelection) {
    Fill(256);
    Core().SetCaret({100, false, true});
    Core().SelectRange(90, 100);
    Editor->SetBytesPerRow(10);
    EXPECT_EQ(Core().Caret(), (THexCaret{100, false, true}));
    // With 10 bytes per row, byte 100 is data row 10, layout row 12, and its low digit is in
    // column 3.
    EXPECT_EQ(Editor->CaretCell(), (THexCell{3, 12}));
    EXPECT_EQ(Core().SelectionLow(), 90);
    EXPECT_EQ(Core().SelectionHigh(), 100);
    // 3 * 10 + 3 columns for the narrower rows.
    EXPECT_EQ(Editor->Layout().ColCount(), 33);
}

TEST_F(THexWidgetTest, AutomaticBytesPerRowFillsTheWidth) {
    Editor->SetAutoBytesPerRow(true);
    // The room left for data cells, as the test measures it.
    const int room = Editor->viewport()->width() - Editor->Layout().FixedWidth() - 8;
    const int chosen = Editor->BytesPerRow();
    EXPECT_EQ(chosen % 2, 0);
    EXPECT_LE(THexLayout::DataCellsWidth(Editor->Layout().Settings(), chosen), room);
    // The chosen count is even and the largest that fits: two more would not.
    EXPECT_GT(THexLayout::DataCellsWidth(Editor->Layout().Settings(), chosen + 2), room);
    Editor->resize(Editor->width() + 20 * Editor->CharWidth(), Editor->height());
    ProcessEvents();
    // Widening the widget recomputes the count.
    EXPECT_GT(Editor->BytesPerRow(), chosen);
    Editor->SetBytesPerRow(8); // ignored while automatic
    EXPECT_GT(Editor->BytesPerRow(), chosen);
}

TEST_F(THexWidgetTest, WheelScrollsByPagesAndZoomsWithCtrl) {
    Fill(16 * 500);
    const int visible = Editor->VisibleRowCount();
    int topLeftChanges = 0;
    Editor->OnTopLeftChanged = [&](TCustomHexEditor&) { ++topLeftChanges; };
    Wheel(*Editor, -120, Qt::NoModifier);
    // Wheeling down scrolls one page of visible - 1 rows and reports one top-left change.
    EXPECT_EQ(Editor->TopRow(), 2 + visible - 1);
    EXPECT_EQ(topLeftChanges, 1);
    Wheel(*Editor, 120, Qt::NoModifier);
    Wheel(*Editor, 120, Qt::NoModifier);
    // Two steps up stop at the first data row, layout row 2.
    EXPECT_EQ(Editor->TopRow(), 2);

    Wheel(*Editor, 120, Qt::ControlModifier);
    // With Ctrl, each step up adds one byte per row and each step down takes one away.
    EXPECT_EQ(Editor->BytesPerRow(), 17);
    Wheel(*Editor, -120, Qt::ControlModifier);
    Wheel(*Editor, -120, Qt::ControlModifier);
    EXPECT_EQ(Editor->BytesPerRow(), 15);
    Editor->SetBytesPerRow(256);
    Wheel(*Editor, 120, Qt::ControlModifier);
    // 256 bytes per row is the upper limit, so a further step up changes nothing.
    EXPECT_EQ(Editor->BytesPerRow(), 256);

    QFont font = Editor->font();
    font.setPointSize(10);
    Editor->setFont(font);
    Wheel(*Editor, 120, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift changes the font size by one point.
    EXPECT_EQ(Editor->font().pointSize(), 11);

    Editor->SetZoomOnWheel(false);
    Editor->SetBytesPerRow(16);
    Core().SetCaret({40, false, false});
    Wheel(*Editor, -120, Qt::ControlModifier);
    EXPECT_EQ(Editor->BytesPerRow(), 16);
    // With zoom off, Ctrl+wheel keeps the row width and moves the caret one row down, from 40 to
    // 56.
    EXPECT_EQ(Core().Caret().Position, 56);
}
