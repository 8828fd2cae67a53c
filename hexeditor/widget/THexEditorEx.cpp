#include "THexEditorEx.h"

#include "EHexEditor.h"
#include "HexClipEdits.h"
#include "THexBusyCursor.h"
#include "THexClipboard.h"
#include "THexDragDrop.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>

THexEditorEx::THexEditorEx(QWidget* parent)
    : TCustomHexEditor(std::make_unique<THexEditorCoreEx>(), parent),
      Clipboard_(std::make_unique<THexClipboard>(*this)), DragDrop_(std::make_unique<THexDragDrop>(*this)),
      PrintFont_(font()), PrintFontColor_(palette().color(QPalette::Text)) {}

THexEditorEx::~THexEditorEx() {
    Clipboard_->Release(FlushClipboardAtShutDown_);
}

// --- Clipboard ---

bool THexEditorEx::CopySelection() {
    if (!Core().SelectionAvailable())
        return false;
    Clipboard_->Copy();
    return true;
}

bool THexEditorEx::CutSelection() {
    THexEditorCoreEx& core = Core();
    if (!core.SelectionAvailable() || core.ReadOnlyView() || core.NoSizeChange() || !CopySelection())
        return false;
    core.DeleteSelectedBytes("Cut to clipboard");
    return true;
}

bool THexEditorEx::PasteAvailable() const {
    if (Core().ReadOnlyView() || QGuiApplication::instance() == nullptr)
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || Clipboard_->AcceptedFormats(mime).empty())
        return false;
    if (!Core().NoSizeChange())
        return true;
    try {
        const auto data = Clipboard_->TakeData(*mime, false, false, false);
        return data && !data->empty();
    } catch (const std::exception&) {
        return false; // an unreadable file in a file list: nothing to paste
    }
}

bool THexEditorEx::PasteFromClipboard() {
    if (!PasteAvailable())
        return false;
    const THexBusyCursor busy;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const auto data = Clipboard_->TakeData(*mime, false, false, true);
    if (!data || data->empty())
        return false;
    PasteBytes(Core(), *data);
    return true;
}

// --- Drag and drop ---

void THexEditorEx::SetOleDragDrop(bool value) {
    OleDragDrop_ = value;
    setAcceptDrops(value);
    viewport()->setAcceptDrops(value);
}

bool THexEditorEx::StartSelectionDrag(const QPoint&) {
    return DragDrop_->StartDrag();
}

void THexEditorEx::dragEnterEvent(QDragEnterEvent* event) {
    if (OleDragDrop_)
        DragDrop_->Enter(*event);
    else
        event->ignore();
}

void THexEditorEx::dragMoveEvent(QDragMoveEvent* event) {
    if (OleDragDrop_)
        DragDrop_->Move(*event);
    else
        event->ignore();
}

void THexEditorEx::dragLeaveEvent(QDragLeaveEvent*) {
    DragDrop_->Leave();
}

void THexEditorEx::dropEvent(QDropEvent* event) {
    if (OleDragDrop_)
        DragDrop_->Drop(*event);
    else
        event->ignore();
}

// --- Print settings ---

void THexEditorEx::SetPrintFont(const QFont& font) {
    PrintFont_ = font;
    UseEditorFontForPrinting_ = false;
}

namespace {

void CheckCharset(int value) {
    if (value < 0 || value > 255)
        throw EHexEditor(hexdetail::FormatMessage("Invalid character set %d", value));
}

} // namespace

void THexEditorEx::SetFontCharset(int value) {
    CheckCharset(value);
    FontCharset_ = value;
}

void THexEditorEx::SetPrintFontCharset(int value) {
    CheckCharset(value);
    PrintFontCharset_ = value;
}

// --- Painting hold for the settings text ---

void THexEditorEx::HoldPaint() {
    if (PaintHold_++ == 0)
        setUpdatesEnabled(false);
}

void THexEditorEx::ReleasePaint() {
    if (PaintHold_ > 0 && --PaintHold_ == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}
