#pragma once

#include "THexBookmarkIcons.h"
#include "THexColors.h"
#include "THexEditorCore.h"
#include "THexLayout.h"
#include "THexModelListener.h"
#include "THexOffsetFormat.h"
#include "THexRulerTexts.h"
#include "THexWidgetTypes.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class THexCellSelector;
class THexKeyboard;
class THexMouse;
class THexPainter;

// The hex editor control: paints the model it owns (offset gutter, optional ruler, hex field and
// character field) and turns keys, mouse and wheel into calls on it. All data, caret, selection,
// bookmark and undo state lives in the model (Core()); this class holds only how it is shown.
//
// Contract: GUI thread only. Setters validate, raise EHexEditor with the setting's message and leave the
// setting unchanged on failure. The model's selection-changed notification is delivered through the
// event loop (a queued call to this widget), once per burst, to Core().OnSelectionChanged and to the
// selectionChanged() signal.
class TCustomHexEditor : public QAbstractScrollArea, private THexModelListener {
    Q_OBJECT

public:
    explicit TCustomHexEditor(std::unique_ptr<THexEditorCore> core, QWidget* parent = nullptr);
    ~TCustomHexEditor() override;

    [[nodiscard]] THexEditorCore& Core() { return *Core_; }
    [[nodiscard]] const THexEditorCore& Core() const { return *Core_; }

    // Where the caret is, for an input method's window (public in QWidget too).
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // --- Layout ---
    [[nodiscard]] int BytesPerRow() const { return Core_->BytesPerRow(); }
    void SetBytesPerRow(int value);
    [[nodiscard]] bool AutoBytesPerRow() const { return AutoBytesPerRow_; }
    void SetAutoBytesPerRow(bool value);
    [[nodiscard]] int BytesPerColumn() const { return BytesPerColumn_; }
    void SetBytesPerColumn(int value);
    [[nodiscard]] int BytesPerBlock() const { return BytesPerBlock_; }
    void SetBytesPerBlock(int value);
    [[nodiscard]] bool SeparateBlocksInCharField() const { return SeparateBlocksInCharField_; }
    void SetSeparateBlocksInCharField(bool value);
    [[nodiscard]] int BytesPerUnit() const { return Core_->BytesPerUnit(); }
    void SetBytesPerUnit(int value);
    [[nodiscard]] int RulerBytesPerUnit() const { return RulerBytesPerUnit_; }
    void SetRulerBytesPerUnit(int value);
    // The ruler's unit in effect: RulerBytesPerUnit, or BytesPerUnit when that is -1.
    [[nodiscard]] int EffectiveRulerUnit() const;
    [[nodiscard]] int RulerNumberBase() const { return RulerNumberBase_; }
    void SetRulerNumberBase(int value);
    [[nodiscard]] bool ShowRuler() const { return ShowRuler_; }
    void SetShowRuler(bool value);
    [[nodiscard]] const std::string& OffsetFormat() const { return OffsetFormat_.Text(); }
    void SetOffsetFormat(std::string_view format);
    // -1: as wide as the widest offset text needs.
    [[nodiscard]] int GutterWidth() const { return GutterWidth_; }
    void SetGutterWidth(int value);
    [[nodiscard]] bool HexLowerCase() const { return HexLowerCase_; }
    void SetHexLowerCase(bool value);

    // --- Character field ---
    [[nodiscard]] bool SwapNibbles() const { return Core_->SwapNibbles(); }
    void SetSwapNibbles(bool value) { Core_->SetSwapNibbles(value); }
    [[nodiscard]] THexTranslationKind Translation() const { return Core_->Translation(); }
    void SetTranslation(THexTranslationKind kind) { Core_->SetTranslation(kind); }
    // Shown for characters that cannot be displayed; 0 switches masking off.
    [[nodiscard]] char16_t MaskChar() const { return MaskChar_; }
    void SetMaskChar(char16_t value);
    [[nodiscard]] bool UnicodeChars() const { return Core_->UnicodeChars(); }
    void SetUnicodeChars(bool value);
    [[nodiscard]] bool UnicodeBigEndian() const { return Core_->UnicodeBigEndian(); }
    void SetUnicodeBigEndian(bool value) { Core_->SetUnicodeBigEndian(value); }

    // --- Look ---
    [[nodiscard]] THexCaretKind CaretKind() const { return CaretKind_; }
    void SetCaretKind(THexCaretKind value);
    // The shape drawn: CaretKind, or the one ckAuto picks for the current mode.
    [[nodiscard]] THexCaretKind EffectiveCaretKind() const;
    [[nodiscard]] bool FocusFrame() const { return FocusFrame_; }
    void SetFocusFrame(bool value);
    [[nodiscard]] bool DrawGridLines() const { return DrawGridLines_; }
    void SetDrawGridLines(bool value);
    [[nodiscard]] bool DrawGutter3D() const { return DrawGutter3D_; }
    void SetDrawGutter3D(bool value);
    [[nodiscard]] bool HideSelection() const { return HideSelection_; }
    void SetHideSelection(bool value);
    [[nodiscard]] bool GraySelectionIfNotFocused() const { return GraySelectionIfNotFocused_; }
    void SetGraySelectionIfNotFocused(bool value);
    [[nodiscard]] bool ShowPositionIfNotFocused() const { return ShowPositionIfNotFocused_; }
    void SetShowPositionIfNotFocused(bool value);
    [[nodiscard]] const THexColors& Colors() const { return Colors_; }
    void SetColors(const THexColors& colors);
    [[nodiscard]] const QImage& BookmarkBitmap() const { return BookmarkIcons_.Strip(); }
    // A 200 x 10 strip of 20 icons; a null image brings back the built-in icons.
    void SetBookmarkBitmap(const QImage& strip);
    [[nodiscard]] const THexBookmarkIcons& BookmarkIcons() const { return BookmarkIcons_; }
    [[nodiscard]] bool ZoomOnWheel() const { return ZoomOnWheel_; }
    void SetZoomOnWheel(bool value) { ZoomOnWheel_ = value; }
    // Tab and Shift+Tab switch between the fields instead of moving the focus.
    [[nodiscard]] bool WantTabs() const { return WantTabs_; }
    void SetWantTabs(bool value) { WantTabs_ = value; }
    // Shown by a right click in the gutter or the ruler instead of the normal context menu.
    [[nodiscard]] QMenu* OffsetPopupMenu() const { return OffsetPopupMenu_; }
    void SetOffsetPopupMenu(QMenu* menu) { OffsetPopupMenu_ = menu; }
    // The editor font is the widget's font (setFont); these are the sizes measured from it.
    [[nodiscard]] int CharWidth() const { return Layout_.CharWidth(); }
    [[nodiscard]] int CellHeight() const { return Layout_.RowHeight(); }

    // --- Hooks the owner sets through the widget, so the gutter is measured again ---
    void SetOffsetTextHandler(THexGetOffsetTextEvent handler);
    void SetSelectionChangedHandler(THexNotifyEvent handler) {
        Core_->OnSelectionChanged = std::move(handler);
    }

    // --- Grid ---
    [[nodiscard]] const THexLayout& Layout() const { return Layout_; }
    // Rows of the grid: ruler, spacer and the data rows.
    [[nodiscard]] int RowCount() const { return Core_->DataRowCount() + THexLayout::FirstDataRow; }
    [[nodiscard]] int TopRow() const { return TopRow_; }
    void SetTopRow(int row);
    [[nodiscard]] int LeftCol() const { return LeftCol_; }
    void SetLeftCol(int col);
    // Data rows that fit completely (at least one).
    [[nodiscard]] int VisibleRowCount() const;
    // A cell's rectangle in viewport coordinates (scrolled); empty for hidden scrolled columns.
    [[nodiscard]] QRect CellRect(const THexCell& cell) const;
    // The cell under a viewport point; rows above the data give row 0 (ruler).
    [[nodiscard]] THexCell CellAt(const QPoint& point) const;
    [[nodiscard]] THexCell CaretCell() const { return Layout_.CellOfCaret(Core_->Caret()); }
    // The caret's rectangle in viewport coordinates for the current shape.
    [[nodiscard]] QRect CaretRect() const;
    [[nodiscard]] bool CaretBlinkOn() const { return CaretBlinkOn_; }
    // The field the active-field colour belongs to: where the caret last moved while focused.
    [[nodiscard]] bool ActiveFieldIsChar() const { return ActiveFieldIsChar_; }
    // The character a data cell shows (hex digit, or the translated and masked character), "" beyond the
    // data. Text of ruler and gutter cells too.
    [[nodiscard]] QString CellText(const THexCell& cell);
    // The displayed character of the byte (two bytes in unicode mode) at position.
    [[nodiscard]] char16_t DisplayChar(int position) const;
    [[nodiscard]] const THexRulerTexts& RulerTexts() const { return RulerTexts_; }
    // Scrolls so that the cell is shown.
    void ScrollIntoView(const THexCell& cell);

    // --- Input state shared by keyboard and mouse ---
    [[nodiscard]] THexCellSelector& CellSelector() { return *Selector_; }
    [[nodiscard]] bool Selecting() const;
    // The insertion marker a drag (or a mouse selection) shows: a line at the left of the position's cell
    // in one field; position -1 hides it.
    void SetDropMarker(int position, bool inCharField);
    [[nodiscard]] int DropMarkerPosition() const { return DropMarkerPosition_; }
    // Byte ranges (first, last; sorted, not overlapping) drawn highlighted, such as the bytes a compare
    // found different, until the next change of the data.
    void SetHighlightedRanges(std::vector<std::pair<int, int>> ranges);
    [[nodiscard]] bool IsHighlighted(int first, int last) const;
    [[nodiscard]] bool HasHighlights() const { return !Highlights_.empty(); }
    [[nodiscard]] bool DropMarkerInCharField() const { return DropMarkerInCharField_; }

    // --- Clipboard: the base editor has none; the derived editor supplies it ---
    virtual bool CopySelection() { return false; }
    virtual bool CutSelection() { return false; }
    [[nodiscard]] virtual bool PasteAvailable() const { return false; }
    virtual bool PasteFromClipboard() { return false; }

    // --- Events ---
    THexDrawCellEvent OnDrawCell;
    THexWidgetNotifyEvent OnTopLeftChanged;
    // A character that cannot be typed where the caret is.
    THexWidgetNotifyEvent OnInvalidKey;
    // Called before the key is handled; setting key to 0 cancels it.
    std::function<void(TCustomHexEditor& sender, int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // Called before a character is typed; it may change it, 0 cancels it.
    std::function<void(TCustomHexEditor& sender, char16_t& ch)> OnKeyPress;
    // Every mouse press, also those the editor handles itself (selection, gutter, ruler) while focused.
    std::function<void(TCustomHexEditor& sender, QMouseEvent& event)> OnMouseDown;
    // Wheel turned with modifier keys; return true when handled.
    std::function<bool(TCustomHexEditor& sender, Qt::KeyboardModifiers modifiers)> OnMouseWheelDown;
    std::function<bool(TCustomHexEditor& sender, Qt::KeyboardModifiers modifiers)> OnMouseWheelUp;
    // An editing key, typed character or mouse action failed (a refused change, a fixed length). The
    // error is caught here, because exceptions must not unwind through Qt's event dispatch; without a
    // handler the message is shown in a critical message box.
    std::function<void(TCustomHexEditor& sender, const std::exception& error)> OnInputError;
    // Reports a failed input action (also a failed drop) the way OnInputError describes.
    void ReportInputError(const std::exception& error);

signals:
    void selectionChanged();
    void topLeftChanged();

protected:
    // A left press on the selection moved past the drag threshold; return true when a drag started.
    virtual bool StartSelectionDrag(const QPoint& /*pressPoint*/) { return false; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class THexPainter;
    friend class THexMouse;

    // THexModelListener
    void BytesChanged(int position, int count) override;
    void BytesInserted(int position, int count) override;
    void BytesRemoved(int position, int count) override;
    void ChangeMarksChanged(int position, int count) override;
    void CaretMoved(const THexCaret& from, const THexCaret& to) override;
    void SelectionMoved(const THexSelection& from, const THexSelection& to) override;
    void ModeChanged() override;
    void BookmarksChanged() override;
    void RepaintRequested() override;

    void DeliverSelectionChanged();
    // Runs an input handler, reporting what it raises through OnInputError.
    template <typename F>
    void Guarded(F&& handler);
    // Measures the font, the gutter and the ruler, rebuilds the grid and the scroll bars.
    void UpdateLayout();
    void UpdateScrollBars();
    void ApplyAutoBytesPerRow();
    [[nodiscard]] int MeasureGutter();
    [[nodiscard]] int MaxTopRow() const;
    [[nodiscard]] int MaxLeftCol() const;
    void Repaint();
    void RestartCaretBlink();
    void ToggleCaretBlink();

    std::unique_ptr<THexEditorCore> Core_;
    THexLayout Layout_;
    THexColors Colors_;
    THexOffsetFormat OffsetFormat_;
    THexRulerTexts RulerTexts_;
    THexBookmarkIcons BookmarkIcons_;
    std::unique_ptr<THexCellSelector> Selector_;
    std::unique_ptr<THexKeyboard> Keyboard_;
    std::unique_ptr<THexMouse> Mouse_;
    std::unique_ptr<THexPainter> Painter_;
    QTimer CaretTimer_;

    bool AutoBytesPerRow_ = false;
    int BytesPerColumn_ = 2;
    int BytesPerBlock_ = -1;
    bool SeparateBlocksInCharField_ = true;
    int RulerBytesPerUnit_ = -1;
    int RulerNumberBase_ = 16;
    bool ShowRuler_ = false;
    int GutterWidth_ = -1;
    bool HexLowerCase_ = false;
    char16_t MaskChar_ = u'.';
    THexCaretKind CaretKind_ = THexCaretKind::ckAuto;
    bool FocusFrame_ = true;
    bool DrawGridLines_ = false;
    bool DrawGutter3D_ = true;
    bool HideSelection_ = false;
    bool GraySelectionIfNotFocused_ = false;
    bool ShowPositionIfNotFocused_ = false;
    bool ZoomOnWheel_ = true;
    bool WantTabs_ = true;
    QPointer<QMenu> OffsetPopupMenu_;

    int TopRow_ = THexLayout::FirstDataRow;
    int LeftCol_ = THexLayout::FirstHexCol;
    bool ActiveFieldIsChar_ = true;
    bool CaretBlinkOn_ = true;
    bool RepaintPending_ = false;
    bool InLayout_ = false;
    bool ScrollingFromCode_ = false;
    int DropMarkerPosition_ = -1;
    std::vector<std::pair<int, int>> Highlights_;
    bool DropMarkerInCharField_ = false;
};
