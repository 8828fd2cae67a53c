#pragma once

#include "HexTestSupport.h"
#include "THexEditorEx.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A shown, focused editor set up as the main window sets it up (fixed-pitch font, ruler, one byte per
// column, 78-pixel gutter, an undo budget of 1), holding `length` bytes 0, 1, 2, ... (mod 256).
class THexWidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Fill(int length);
    void FillWith(int length, uint8_t value);
    [[nodiscard]] THexEditorCoreEx& Core() { return Editor->Core(); }
    [[nodiscard]] uint8_t Byte(int position) { return Core().GetByte(position); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Presses and releases Shift around `key`, as a user extending the selection does.
    void ShiftKey(Qt::Key key);
    void Type(const QString& text);
    // The centre of a cell's text (the left half of the cell).
    [[nodiscard]] QPoint CellPoint(const THexCell& cell);
    // Lets queued calls (the selection-changed notification) and pending paints run.
    static void ProcessEvents();

    std::unique_ptr<THexEditorEx> Editor;
    // The messages of failed input actions, in order.
    std::vector<std::string> InputErrors;
};
