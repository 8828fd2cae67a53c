// The editor's display settings: each validates, stores, rebuilds what depends on it and repaints.
#include "EHexEditor.h"
#include "TCustomHexEditor.h"

#include <QPalette>

using hexdetail::FormatMessage;

namespace {

constexpr const char* sInvalidBytesPerColumn = "Invalid bytes per column argument";
constexpr const char* sInvalidRulerBytesPerUnit =
    "Invalid ruler bytes per unit value %d, allowed: -1,1,2,4,8";

} // namespace

void TCustomHexEditor::SetBytesPerRow(int value) {
    if (value < 1 || value > 256 || (UnicodeChars() && value % 2 != 0))
        throw EHexEditor(hexdetail::sInvalidBytesPerLine);
    if (AutoBytesPerRow_ || value == BytesPerRow())
        return;
    Core_->SetBytesPerRow(value);
}

void TCustomHexEditor::SetAutoBytesPerRow(bool value) {
    if (value == AutoBytesPerRow_)
        return;
    AutoBytesPerRow_ = value;
    if (value)
        ApplyAutoBytesPerRow();
}

// The largest even row that still leaves room: the first R whose R+2 bytes would not fit.
void TCustomHexEditor::ApplyAutoBytesPerRow() {
    try {
        const int room = viewport()->width() - Layout_.FixedWidth() - 8;
        int chosen = 256;
        for (int r = 2; r <= 254; r += 2) {
            if (THexLayout::DataCellsWidth(Layout_.Settings(), r + 2) > room) {
                chosen = r;
                break;
            }
        }
        if (chosen != BytesPerRow())
            Core_->SetBytesPerRow(chosen);
    } catch (const EHexEditor&) {
        // A width the current modes cannot take leaves the row as it is.
    }
}

void TCustomHexEditor::SetBytesPerColumn(int value) {
    if (value < 1 || value > 256 || (UnicodeChars() && value % 2 != 0))
        throw EHexEditor(sInvalidBytesPerColumn);
    BytesPerColumn_ = value;
    UpdateLayout();
}

void TCustomHexEditor::SetBytesPerBlock(int value) {
    BytesPerBlock_ = value > 1 ? value : -1;
    UpdateLayout();
}

void TCustomHexEditor::SetSeparateBlocksInCharField(bool value) {
    SeparateBlocksInCharField_ = value;
    UpdateLayout();
}

void TCustomHexEditor::SetBytesPerUnit(int value) {
    Core_->SetBytesPerUnit(value);
}

void TCustomHexEditor::SetRulerBytesPerUnit(int value) {
    if (value != -1 && value != 1 && value != 2 && value != 4 && value != 8)
        throw EHexEditor(FormatMessage(sInvalidRulerBytesPerUnit, value));
    RulerBytesPerUnit_ = value;
    UpdateLayout();
}

void TCustomHexEditor::SetRulerNumberBase(int value) {
    RulerNumberBase_ = value >= 2 && value <= 16 ? value : 16;
    UpdateLayout();
}

void TCustomHexEditor::SetShowRuler(bool value) {
    ShowRuler_ = value;
    UpdateLayout();
}

void TCustomHexEditor::SetOffsetFormat(std::string_view format) {
    if (format == OffsetFormat_.Text())
        return;
    OffsetFormat_.Parse(format); // a failed parse keeps the previous format
    UpdateLayout();
}

void TCustomHexEditor::SetGutterWidth(int value) {
    GutterWidth_ = value < 0 ? -1 : value;
    UpdateLayout();
}

void TCustomHexEditor::SetHexLowerCase(bool value) {
    HexLowerCase_ = value;
    UpdateLayout();
}

void TCustomHexEditor::SetMaskChar(char16_t value) {
    MaskChar_ = value;
    Repaint();
}

void TCustomHexEditor::SetUnicodeChars(bool value) {
    if (value && !UnicodeChars()) {
        if (BytesPerRow() % 2 != 0)
            throw EHexEditor(hexdetail::sInvalidBytesPerLine);
        if (BytesPerColumn_ % 2 != 0)
            throw EHexEditor(sInvalidBytesPerColumn);
    }
    Core_->SetUnicodeChars(value);
}

void TCustomHexEditor::SetCaretKind(THexCaretKind value) {
    CaretKind_ = value;
    RestartCaretBlink();
}

void TCustomHexEditor::SetFocusFrame(bool value) {
    FocusFrame_ = value;
    Repaint();
}

void TCustomHexEditor::SetDrawGridLines(bool value) {
    DrawGridLines_ = value;
    Repaint();
}

void TCustomHexEditor::SetDrawGutter3D(bool value) {
    DrawGutter3D_ = value;
    Repaint();
}

void TCustomHexEditor::SetHideSelection(bool value) {
    HideSelection_ = value;
    Repaint();
}

void TCustomHexEditor::SetGraySelectionIfNotFocused(bool value) {
    GraySelectionIfNotFocused_ = value;
    Repaint();
}

void TCustomHexEditor::SetShowPositionIfNotFocused(bool value) {
    ShowPositionIfNotFocused_ = value;
    Repaint();
}

void TCustomHexEditor::SetColors(const THexColors& colors) {
    Colors_ = colors;
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Colors_.Background);
    palette.setColor(QPalette::Base, Colors_.Background);
    viewport()->setPalette(palette);
    Repaint();
}

void TCustomHexEditor::SetBookmarkBitmap(const QImage& strip) {
    BookmarkIcons_.SetStrip(strip);
    Repaint();
}

void TCustomHexEditor::SetOffsetTextHandler(THexGetOffsetTextEvent handler) {
    Core_->OnGetOffsetText = std::move(handler);
    UpdateLayout();
}
