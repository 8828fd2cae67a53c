// Keyboard: the key table, typing in overwrite and insert mode (keys and input methods), deleting and
// bookmarks.
#include "HexWidgetFixture.h"

#include "THexCellSelector.h"

#include <QInputMethodEvent>

namespace {

// Checks keyboard handling through the shared THexWidgetTest fixture, whose store starts as 64
// bytes each holding its own index. HexCaret and CharCaret build THexCaret values for the hex
// field, optionally on the low digit, and for the character field; a test sets the caret, sends
// keys or text with the fixture's Key and Type helpers, then compares caret, bytes, length, change
// marks, selection and bookmarks. Coverage runs from overwrite and insert typing, swapped nibbles,
// translations and unicode, through Shift selection, caret and page movement, deletion and
// bookmarks, to key handlers and input method commits.
THexCaret HexCaret(int position, bool low = false) {
    return {position, false, low};
}

// The low-digit flag stays false in the character field.
THexCaret CharCaret(int position) {
    return {position, true, false};
}

} // namespace

TEST_F(THexWidgetTest, OverwriteTypingReplacesTheNibbleUnderTheCaretAndAdvances) {
    Core().SetByte(3, 0x12);
    Core().SetCaret(HexCaret(3));
    Type("A");
    // 'A' replaces the high nibble of 0x12, giving 0xA2, and the caret moves to the low digit of
    // the same byte.
    EXPECT_EQ(Byte(3), 0xA2);
    EXPECT_EQ(Core().Caret(), HexCaret(3, true));
    Type("b");
    // The second digit completes 0xAB and moves the caret to byte 4; only byte 3 gets a change
    // mark and overwrite keeps the length at 64.
    EXPECT_EQ(Byte(3), 0xAB);
    EXPECT_EQ(Core().Caret(), HexCaret(4));
    EXPECT_TRUE(Core().HasChangeMark(3));
    EXPECT_FALSE(Core().HasChangeMark(4));
    EXPECT_EQ(Core().DataLength(), 64);
}

TEST_F(THexWidgetTest, SwappedNibblesPutTheFirstDigitIntoTheLowNibble) {
    Editor->SetSwapNibbles(true);
    Core().SetByte(3, 0x12);
    Core().SetCaret(HexCaret(3));
    Type("7");
    // With swapped nibbles the first digit goes into the low nibble: 0x12 becomes 0x17, then '5'
    // fills the high nibble for 0x57.
    EXPECT_EQ(Byte(3), 0x17);
    Type("5");
    EXPECT_EQ(Byte(3), 0x57);
    EXPECT_EQ(Core().Caret(), HexCaret(4));
}

TEST_F(THexWidgetTest, InsertModeTypingInsertsAByteThenFillsItsLowDigit) {
    Core().SetInsertMode(true);
    Core().SetCaret(HexCaret(5));
    Type("7");
    // The first digit inserts a new byte 0x70 before old byte 5, which moves to 6.
    EXPECT_EQ(Core().DataLength(), 65);
    EXPECT_EQ(Byte(5), 0x70);
    EXPECT_EQ(Byte(6), 5);
    EXPECT_EQ(Core().Caret(), HexCaret(5, true));
    EXPECT_FALSE(Core().SelectionAvailable());
    // The second digit fills the low nibble of the byte just inserted and adds no new byte.
    Type("1");
    EXPECT_EQ(Byte(5), 0x71);
    EXPECT_EQ(Core().DataLength(), 65);
    EXPECT_EQ(Core().Caret(), HexCaret(6));
    EXPECT_FALSE(Core().HasChangeMark(5)); // no change marks in insert mode
}

TEST_F(THexWidgetTest, InsertModeTypingAtTheEndCellAppendsAndIntoASelectionReplacesIt) {
    Core().SetInsertMode(true);
    // Position 64 is the end cell past the last byte, which exists only in insert mode, so typing
    // there appends.
    Core().SetCaret(HexCaret(64));
    Type("c");
    EXPECT_EQ(Core().DataLength(), 65);
    EXPECT_EQ(Byte(64), 0xC0);

    Core().SetCaret(HexCaret(10));
    Core().SelectRange(10, 13);
    Type("9");
    // The four selected bytes 10..13 give way to one new byte: 65 - 4 + 1 = 62, and old byte 14
    // follows at 11.
    EXPECT_EQ(Core().DataLength(), 62);
    EXPECT_EQ(Byte(10), 0x90);
    EXPECT_EQ(Byte(11), 14);
    EXPECT_EQ(Core().Caret(), HexCaret(10, true));
}

TEST_F(THexWidgetTest, TypingIntoTheCharacterFieldWritesTheCodeAndMarksTheByte) {
    FillWith(32, 0xFF);
    Core().SetCaret(HexCaret(2));
    // Tab switches to the character field at the same byte; Backtab below comes back to the hex
    // field at the byte the caret then has.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Core().Caret(), CharCaret(2));
    Type("Az");
    EXPECT_EQ(Byte(2), 'A');
    EXPECT_EQ(Byte(3), 'z');
    EXPECT_TRUE(Core().HasChangeMark(2));
    EXPECT_EQ(Core().Caret(), CharCaret(4));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Core().Caret(), HexCaret(4));
}

TEST_F(THexWidgetTest, CharactersThatCannotBeStoredFireInvalidKeyAndChangeNothing) {
    int invalid = 0;
    Editor->OnInvalidKey = [&](TCustomHexEditor&) { ++invalid; };
    Core().SetCaret(HexCaret(1));
    // 'g' is no hex digit, so the handler fires and the byte stays as it was.
    Type("g");
    EXPECT_EQ(invalid, 1);
    Editor->SetTranslation(THexTranslationKind::tkASCII);
    Core().SetCaret(CharCaret(1));
    // This character has no code in the ASCII translation, so it is refused as well.
    Type(QString(QChar(0xE9)));
    EXPECT_EQ(invalid, 2);
    EXPECT_EQ(Byte(1), 1);
    EXPECT_FALSE(Core().DataModified());

    Editor->SetTranslation(THexTranslationKind::tkBCD);
    Type("A");
    // Under the BCD translation 'A' is stored as 0xC1, the byte the layout tests show as "A".
    EXPECT_EQ(Byte(1), 0xC1);
}

TEST_F(THexWidgetTest, ReadOnlyViewTakesNoTypingAndBackspaceOnlyMovesLeft) {
    Core().SetReadOnlyView(true);
    Core().SetCaret(HexCaret(6));
    Type("1");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Byte(6), 6);
    EXPECT_EQ(Core().DataLength(), 64);
    // Backspace in a read-only view only steps back one digit, from the high digit of 6 to the low
    // digit of 5, and the caret is drawn at the bottom.
    EXPECT_EQ(Core().Caret(), HexCaret(5, true));
    EXPECT_EQ(Editor->EffectiveCaretKind(), THexCaretKind::ckBottom);
}

TEST_F(THexWidgetTest, ShiftRightSelectsWholeBytesFromTheStart) {
    for (const bool inChar : {false, true}) {
        SCOPED_TRACE(inChar ? "character field" : "hex field");
        // Clears the previous pass's selection so each field starts from nothing.
        Core().ClearSelection();
        Core().SetCaret({4, inChar, false});
        // Shift is held as its own key press so the selection origin stays at byte 4 while the
        // arrows run.
        QTest::keyPress(Editor.get(), Qt::Key_Shift, Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyRelease(Editor.get(), Qt::Key_Shift, Qt::NoModifier);
        EXPECT_EQ(Core().SelectionLow(), 4);
        // Three Shift+Right steps move whole bytes, from 4 to 7, not single digits, and select
        // 4..7.
        EXPECT_EQ(Core().SelectionHigh(), 7);
        EXPECT_EQ(Core().Caret(), (THexCaret{7, inChar, false}));

        // Back over the origin: the selection turns round it.
        QTest::keyPress(Editor.get(), Qt::Key_Shift, Qt::ShiftModifier);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(Editor.get(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyRelease(Editor.get(), Qt::Key_Shift, Qt::NoModifier);
        // Five steps left from 7 end at 2, left of the origin, so the selection becomes 2..4.
        EXPECT_EQ(Core().SelectionLow(), 2);
        EXPECT_EQ(Core().SelectionHigh(), 4);

        // A plain arrow drops the selection and ends selecting.
        Key(Qt::Key_Right);
        EXPECT_FALSE(Core().SelectionAvailable());
        EXPECT_FALSE(Editor->Selecting());
    }
}

TEST_F(THexWidgetTest, InsertModeShiftSelectionCoversTheBytesBetweenTheGaps) {
    Core().SetInsertMode(true);
    Core().SetCaret(CharCaret(4));
    QTest::keyPress(Editor.get(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Core().SelectionLow(), 4);
    // In insert mode the caret sits in the gap before a byte, so two steps from gap 4 to gap 6
    // select the bytes between, 4 and 5.
    EXPECT_EQ(Core().SelectionHigh(), 5);
    QTest::keyClick(Editor.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Editor.get(), Qt::Key_Left, Qt::ShiftModifier);
    // Back at gap 4 nothing lies between caret and origin.
    EXPECT_FALSE(Core().SelectionAvailable());
    QTest::keyClick(Editor.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyRelease(Editor.get(), Qt::Key_Shift, Qt::NoModifier);
    // One more step left selects byte 3 only.
    EXPECT_EQ(Core().SelectionLow(), 3);
    EXPECT_EQ(Core().SelectionHigh(), 3);
}

TEST_F(THexWidgetTest, HexFieldArrowsWalkDigitsAndStopAtTheEnds) {
    Core().SetCaret(HexCaret(0));
    Key(Qt::Key_Left);
    // Left at the first digit of the store stays put.
    EXPECT_EQ(Core().Caret(), HexCaret(0));
    Key(Qt::Key_Right);
    EXPECT_EQ(Core().Caret(), HexCaret(0, true));
    Key(Qt::Key_Right);
    EXPECT_EQ(Core().Caret(), HexCaret(1));
    Key(Qt::Key_Left);
    EXPECT_EQ(Core().Caret(), HexCaret(0, true));

    Core().SetCaret(HexCaret(63, true));
    Key(Qt::Key_Right);
    // In overwrite mode the low digit of the last byte is the end; insert mode allows one more
    // step, to the end cell 64, and no further.
    EXPECT_EQ(Core().Caret(), HexCaret(63, true));
    Core().SetInsertMode(true);
    Key(Qt::Key_Right);
    EXPECT_EQ(Core().Caret(), HexCaret(64));
    Key(Qt::Key_Right);
    EXPECT_EQ(Core().Caret(), HexCaret(64));
}

TEST_F(THexWidgetTest, RowKeysKeepTheColumnAndClampToTheData) {
    Fill(40); // rows of 16, 16 and 8 bytes
    Core().SetCaret(HexCaret(13, true));
    Key(Qt::Key_Down);
    // Down adds a row of 16 and keeps the digit: 13 becomes 29.
    EXPECT_EQ(Core().Caret(), HexCaret(29, true));
    Key(Qt::Key_Down); // byte 45 does not exist: the last byte instead
    EXPECT_EQ(Core().Caret(), HexCaret(39));
    Key(Qt::Key_Home);
    // Home goes to the first byte of the caret's row, 32.
    EXPECT_EQ(Core().Caret(), HexCaret(32));
    Key(Qt::Key_End); // the low digit of the row's last byte
    EXPECT_EQ(Core().Caret(), HexCaret(39, true));
    Key(Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home goes to the start of the data.
    EXPECT_EQ(Core().Caret(), HexCaret(0));
    Key(Qt::Key_End);
    EXPECT_EQ(Core().Caret(), HexCaret(15, true));
    Key(Qt::Key_Up);
    // Up on the first data row stays where it is.
    EXPECT_EQ(Core().Caret(), HexCaret(15, true));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Core().Caret().Position, 39);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Core().Caret(), HexCaret(32));
}

TEST_F(THexWidgetTest, PageKeysMoveCaretAndViewByAPage) {
    Fill(16 * 1000);
    const int visible = Editor->VisibleRowCount();
    ASSERT_GT(visible, 3);
    Core().SetCaret(HexCaret(16 * 2 + 5));
    Key(Qt::Key_PageDown);
    // A page is one row fewer than the visible rows, so with 30 visible rows the caret goes from
    // 37 to 16 * 31 + 5 = 501 and the top row from 2 to 31.
    EXPECT_EQ(Core().Caret().Position, 16 * (2 + visible - 1) + 5);
    EXPECT_EQ(Editor->TopRow(), 2 + visible - 1);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    // Ctrl+PageDown and Ctrl+PageUp move the caret to the bottom and top visible rows without
    // scrolling.
    EXPECT_EQ(Editor->CaretCell().Row, Editor->TopRow() + visible - 1);
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Editor->CaretCell().Row, Editor->TopRow());
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Editor->TopRow(), 2);
    // Two pages up stop at the first data row, layout row 2, with the caret back in column 5.
    EXPECT_EQ(Core().Caret().Position, 5);
    Key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End scrolls so the last row is at the bottom of the view.
    EXPECT_EQ(Editor->TopRow(), Editor->RowCount() - visible);
}

TEST_F(THexWidgetTest, DeleteNeedsInsertModeOrCtrl) {
    Core().SetCaret(HexCaret(6));
    Key(Qt::Key_Delete);
    // Plain Delete does nothing in overwrite mode.
    EXPECT_EQ(Core().DataLength(), 64);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // Ctrl+Delete removes the byte under the caret, so old byte 7 moves to 6 and the caret stays.
    EXPECT_EQ(Core().DataLength(), 63);
    EXPECT_EQ(Byte(6), 7);
    EXPECT_EQ(Core().Caret(), HexCaret(6));
    Core().SetInsertMode(true);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Core().DataLength(), 62);
    EXPECT_EQ(Byte(6), 8);
    Core().SelectRange(2, 4);
    Key(Qt::Key_Delete);
    // A selection is deleted whole: bytes 2..4 go, 62 - 3 = 59, and old byte 5 moves to 2.
    EXPECT_EQ(Core().DataLength(), 59);
    EXPECT_EQ(Byte(2), 5);
}

TEST_F(THexWidgetTest, BackspaceInInsertModeRemovesTheUnitBeforeTheCaret) {
    Core().SetInsertMode(true);
    Core().SetCaret(HexCaret(0));
    Key(Qt::Key_Backspace);
    // There is nothing before the first byte to remove.
    EXPECT_EQ(Core().DataLength(), 64);

    Core().SetCaret(HexCaret(5));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Core().DataLength(), 63);
    // Backspace at 5 removes byte 4, moving old byte 5 to 4 and the caret with it.
    EXPECT_EQ(Byte(4), 5);
    EXPECT_EQ(Core().Caret(), HexCaret(4));

    // With 63 bytes, position 63 is the end cell.
    Core().SetCaret(CharCaret(63));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Core().DataLength(), 62);
    EXPECT_EQ(Core().Caret(), CharCaret(62)); // stays on the end cell

    Core().SetInsertMode(false);
    Core().SetCaret(CharCaret(10));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Core().DataLength(), 62);
    // In overwrite mode Backspace only moves back one byte.
    EXPECT_EQ(Core().Caret(), CharCaret(9));
}

TEST_F(THexWidgetTest, FixedLengthRefusesDeletingAndInsertMode) {
    Core().SetNoSizeChange(true);
    // A fixed length keeps insert mode off.
    Key(Qt::Key_Insert);
    EXPECT_FALSE(Core().InsertMode());
    Core().SetCaret(HexCaret(3));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // Removing a byte is refused and reported through the error list.
    EXPECT_EQ(InputErrors, std::vector<std::string>{"Cannot update undo storage"});
    EXPECT_EQ(Core().DataLength(), 64);
}

TEST_F(THexWidgetTest, InsertKeyTogglesTheModeAndTheAutomaticCaretShape) {
    // The automatic caret shape is a full cell in overwrite mode and a 2-pixel bar in insert mode.
    EXPECT_EQ(Editor->EffectiveCaretKind(), THexCaretKind::ckFull);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(Core().InsertMode());
    EXPECT_EQ(Editor->EffectiveCaretKind(), THexCaretKind::ckLeft);
    EXPECT_EQ(Editor->CaretRect().width(), 2);
    Key(Qt::Key_Insert, Qt::ShiftModifier); // only without modifiers
    EXPECT_TRUE(Core().InsertMode());
    Key(Qt::Key_Insert);
    EXPECT_FALSE(Core().InsertMode());
    EXPECT_EQ(Editor->CaretRect().width(), Editor->CharWidth());
}

TEST_F(THexWidgetTest, CtrlShiftDigitTogglesABookmarkAndCtrlDigitGoesThere) {
    Fill(256);
    Core().SetCaret(HexCaret(0x40));
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+digit sets that bookmark at the caret and records the field, here the hex field.
    EXPECT_EQ(Core().Bookmark(3), (THexBookmark{0x40, false}));
    Core().SetCaret(CharCaret(0x90));
    Key(Qt::Key_3, Qt::ControlModifier);
    // Ctrl+digit jumps to the bookmark and restores its field.
    EXPECT_EQ(Core().Caret(), HexCaret(0x40));
    Key(Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier); // Shift+3 on a US keyboard
    // The same bookmark again at the same place clears it, to position -1.
    EXPECT_EQ(Core().Bookmark(3).Position, -1);
    Key(Qt::Key_3, Qt::ControlModifier);
    // With bookmark 3 cleared, Ctrl+3 leaves the caret where it was.
    EXPECT_EQ(Core().Caret(), HexCaret(0x40));
}

TEST_F(THexWidgetTest, BookmarksFollowInsertedAndRemovedBytes) {
    Core().SetCaret(CharCaret(20));
    Key(Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
    Core().SetInsertMode(true);
    Core().SetCaret(HexCaret(5));
    Type("1");
    // One byte inserted before the bookmark shifts it from 20 to 21, and it keeps the character
    // field.
    EXPECT_EQ(Core().Bookmark(7), (THexBookmark{21, true}));
    Core().SetCaret(HexCaret(2));
    Key(Qt::Key_Delete);
    Key(Qt::Key_Delete);
    // Two bytes removed before it shift it back by two, to 19.
    EXPECT_EQ(Core().Bookmark(7).Position, 19);
    Core().SetDataLength(10);
    // Cutting the data to 10 bytes removes the bookmark at 19.
    EXPECT_EQ(Core().Bookmark(7).Position, -1);
}

TEST_F(THexWidgetTest, CtrlShortcutsSelectAllAndUndo) {
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Core().SelectionLow(), 0);
    // Ctrl+A selects all 64 bytes.
    EXPECT_EQ(Core().SelectionHigh(), 63);
    Core().SetCaret(HexCaret(9));
    Type("F");
    // 'F' replaces the high nibble of 9: 0xF9.
    EXPECT_EQ(Byte(9), 0xF9);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Byte(9), 9);
    // Ctrl+Z undoes the typing and Ctrl+Shift+Z redoes it.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Byte(9), 0xF9);
}

TEST_F(THexWidgetTest, KeyDownHandlerCanCancelAKey) {
    // Setting the key to 0 cancels it before the editor acts on it.
    Editor->OnKeyDown = [](TCustomHexEditor&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Right)
            key = 0;
    };
    // The character handler can swap the typed character; 'x' becomes 'e' and writes 0xE1 into
    // byte 1.
    Editor->OnKeyPress = [](TCustomHexEditor&, char16_t& ch) {
        if (ch == u'x')
            ch = u'e';
    };
    Core().SetCaret(HexCaret(1));
    Key(Qt::Key_Right);
    EXPECT_EQ(Core().Caret(), HexCaret(1));
    Type("x");
    EXPECT_EQ(Byte(1), 0xE1);
}

TEST_F(THexWidgetTest, EmptyStoreOffersOnlyTheFirstCell) {
    Fill(0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    // With no data, every movement key leaves the caret on the first cell.
    EXPECT_EQ(Core().Caret(), HexCaret(0));
    Type("5");
    // Overwrite mode has no byte to write, so nothing changes.
    EXPECT_EQ(Core().DataLength(), 0);
    Core().SetInsertMode(true);
    Type("5a");
    ASSERT_EQ(Core().DataLength(), 1);
    // In insert mode the first digit creates the byte and the second fills it: 0x5A, with the
    // caret on the new end cell 1.
    EXPECT_EQ(Byte(0), 0x5A);
    EXPECT_EQ(Core().Caret(), HexCaret(1));
}

TEST_F(THexWidgetTest, UnicodeModeTypesSixteenBitCharacters) {
    // Unicode mode needs an even number of bytes per column, so it is set first.
    Editor->SetBytesPerColumn(2);
    Editor->SetUnicodeChars(true);
    Core().SetCaret(CharCaret(4));
    Type(QString(QChar(0x0416)));
    // Little-endian by default: 0x0416 is stored as 0x16 then 0x04, and the caret moves by two
    // bytes.
    EXPECT_EQ(Byte(4), 0x16);
    EXPECT_EQ(Byte(5), 0x04);
    EXPECT_EQ(Core().Caret(), CharCaret(6));
    Editor->SetUnicodeBigEndian(true);
    Type(QString(QChar(0x0416)));
    EXPECT_EQ(Byte(6), 0x04);
    EXPECT_EQ(Byte(7), 0x16);
    Core().SetInsertMode(true);
    Core().SetCaret(CharCaret(2));
    Type("B");
    // In insert mode one character inserts two bytes, 64 + 2 = 66, here in big-endian order.
    EXPECT_EQ(Core().DataLength(), 66);
    EXPECT_EQ(Byte(2), 0x00);
    EXPECT_EQ(Byte(3), 'B');
    EXPECT_EQ(Core().Caret(), CharCaret(4));
}

TEST_F(THexWidgetTest, DoubleByteCharactersWriteTwoBytesAndFailOnTheLastByte) {
    Core().SetCaret(CharCaret(10));
    Type(QString(QChar(0x4E2D))); // two bytes in the ANSI code page
    EXPECT_EQ(Byte(10), 0xD6);
    EXPECT_EQ(Byte(11), 0xD0);
    EXPECT_EQ(Core().Caret(), CharCaret(12));
    Core().SetCaret(CharCaret(63));
    Type(QString(QChar(0x4E2D)));
    // The character needs two bytes but only byte 63 is left: an error is reported and only the
    // first byte is written.
    EXPECT_EQ(InputErrors, std::vector<std::string>{"Data position/length out of data bounds"});
    EXPECT_EQ(Byte(63), 0xD6);
}

TEST_F(THexWidgetTest, ADoubleByteCharacterIsOneChangeAndInsertsBothBytes) {
    const uint8_t before[2] = {Byte(10), Byte(11)};
    Core().SetCaret(CharCaret(10));
    Type(QString(QChar(0x4E2D)));
    ASSERT_EQ(Byte(10), 0xD6);
    // Both bytes are written as one change, so one undo restores both.
    Core().UndoLast(); // one step takes back both bytes
    EXPECT_EQ(Byte(10), before[0]);
    EXPECT_EQ(Byte(11), before[1]);

    Core().SetInsertMode(true);
    const int length = Core().DataLength();
    Core().SetCaret(CharCaret(4));
    Type(QString(QChar(0x4E2D)));
    // In insert mode both bytes are inserted, and one undo removes them again.
    EXPECT_EQ(Core().DataLength(), length + 2);
    EXPECT_EQ(Byte(4), 0xD6);
    EXPECT_EQ(Byte(5), 0xD0);
    EXPECT_EQ(Core().Caret(), CharCaret(6));
    Core().UndoLast();
    EXPECT_EQ(Core().DataLength(), length);
}

TEST_F(THexWidgetTest, InputMethodsCommitThroughTypingAndAreToldWhereTheCaretIs) {
    Core().SetCaret(CharCaret(10));
    // The input method gets a caret rectangle that is not empty and lies in the widget.
    const QRect caret = Editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_FALSE(caret.isEmpty());
    EXPECT_TRUE(Editor->rect().contains(caret.center()));
    EXPECT_TRUE(Editor->inputMethodQuery(Qt::ImEnabled).toBool());

    std::vector<char16_t> pressed;
    Editor->OnKeyPress = [&pressed](TCustomHexEditor&, char16_t& Key) { pressed.push_back(Key); };
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    // Text still being composed is not passed to the key handler, so nothing is typed yet.
    QCoreApplication::sendEvent(Editor.get(), &preedit);
    EXPECT_TRUE(pressed.empty()) << "text still being composed is not typed";
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中a"));
    QCoreApplication::sendEvent(Editor.get(), &commit);
    // The committed text is typed one character at a time through the key handler, so the two-byte
    // character fills 10 and 11 and 'a' goes to 12.
    EXPECT_EQ(pressed, (std::vector<char16_t>{u'中', u'a'}));
    EXPECT_EQ(Byte(10), 0xD6);
    EXPECT_EQ(Byte(11), 0xD0);
    EXPECT_EQ(Byte(12), 'a');
}
