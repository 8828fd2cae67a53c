#include "TCustomHexEditor.h"

#include "ScopeGuard.h"
#include "THexBusyCursor.h"
#include "THexCellSelector.h"
#include "THexKeyboard.h"
#include "THexMouse.h"
#include "THexPainter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The busy cursor of long model operations is Qt's override cursor.
void InstallBusyCursorHooks() {
    static const bool installed = [] {
        THexBusyCursor::SetHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                 [] { QApplication::restoreOverrideCursor(); });
        return true;
    }();
    (void)installed;
}

} // namespace

TCustomHexEditor::TCustomHexEditor(std::unique_ptr<THexEditorCore> core, QWidget* parent)
    : QAbstractScrollArea(parent), Core_(std::move(core)), Colors_(THexColors::FromPalette(palette())),
      Selector_(std::make_unique<THexCellSelector>(*this)), Keyboard_(std::make_unique<THexKeyboard>(*this)),
      Mouse_(std::make_unique<THexMouse>(*this)), Painter_(std::make_unique<THexPainter>(*this)) {
    InstallBusyCursorHooks();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    OffsetFormat_.Parse("-!10:0x|");
    Core_->SetOffsetFormatter([this](int position) {
        return OffsetFormat_.Format(position, BytesPerRow(), BytesPerColumn_, EffectiveRulerUnit(),
                                    HexLowerCase_);
    });
    Core_->SetPostHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { DeliverSelectionChanged(); }, Qt::QueuedConnection);
    });
    CaretTimer_.setTimerType(Qt::CoarseTimer);
    connect(&CaretTimer_, &QTimer::timeout, this, [this] { ToggleCaretBlink(); });
    UpdateLayout();
    Core_->AddListener(this);
    Core_->WindowCreated();
}

TCustomHexEditor::~TCustomHexEditor() {
    Core_->RemoveListener(this);
    Core_->SetPostHandler({});
    Core_->SetOffsetFormatter({});
}

void TCustomHexEditor::DeliverSelectionChanged() {
    Guarded([this] {
        if (Core_->SelectionChangePending() != 0)
            emit selectionChanged();
        Core_->DeliverSelectionChanged();
    });
}

template <typename F>
void TCustomHexEditor::Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ReportInputError(error);
    }
}

void TCustomHexEditor::ReportInputError(const std::exception& error) {
    if (OnInputError)
        OnInputError(*this, error);
    else
        QMessageBox::critical(this, window()->windowTitle(), QString::fromUtf8(error.what()));
}

// --- Layout ---

int TCustomHexEditor::EffectiveRulerUnit() const {
    return RulerBytesPerUnit_ == -1 ? Core_->BytesPerUnit() : RulerBytesPerUnit_;
}

int TCustomHexEditor::MeasureGutter() {
    const int dataRows = Core_->DataRowCount();
    const int64_t lastRowStart = static_cast<int64_t>(dataRows - 1) * BytesPerRow();
    const int unit = OffsetFormat_.UnitBytes(BytesPerRow(), BytesPerColumn_, EffectiveRulerUnit());
    OffsetFormat_.SetLargestNumber(static_cast<unsigned>(lastRowStart / unit));
    if (GutterWidth_ != -1)
        return GutterWidth_;
    const std::string widest = Core_->MeasureOffsetText(static_cast<int>(lastRowStart));
    const int characters = static_cast<int>(QString::fromStdString(widest).size());
    return (characters + 1) * Layout_.CharWidth() + 21;
}

void TCustomHexEditor::UpdateLayout() {
    if (InLayout_)
        return;
    InLayout_ = true;
    const TScopeGuard done([this] { InLayout_ = false; });

    const QFontMetrics metrics(font());
    THexLayoutSettings settings;
    settings.CharWidth = std::max(metrics.horizontalAdvance(QLatin1Char('w')), 1);
    settings.RowHeight = metrics.height() + 2;
    settings.BytesPerRow = BytesPerRow();
    settings.BytesPerColumn = BytesPerColumn_;
    settings.BytesPerBlock = BytesPerBlock_;
    settings.SeparateBlocksInCharField = SeparateBlocksInCharField_;
    settings.Unicode = Core_->UnicodeChars();
    settings.RulerUnit = EffectiveRulerUnit();
    settings.ShowRuler = ShowRuler_;
    settings.GutterWidth = Layout_.ColCount() > 0 ? Layout_.ColWidth(THexLayout::GutterCol) : 0;
    Layout_.Build(settings); // the gutter is measured with the new character width
    settings.GutterWidth = MeasureGutter();
    Layout_.Build(settings);

    RulerTexts_ = THexRulerTexts::Build(settings.BytesPerRow, settings.RulerUnit, RulerNumberBase_,
                                        settings.Unicode, HexLowerCase_);
    Painter_->LayoutChanged();
    UpdateScrollBars();
    Repaint();
}

THexCaretKind TCustomHexEditor::EffectiveCaretKind() const {
    if (CaretKind_ != THexCaretKind::ckAuto)
        return CaretKind_;
    if (Core_->ReadOnlyView())
        return THexCaretKind::ckBottom;
    return Core_->InsertMode() ? THexCaretKind::ckLeft : THexCaretKind::ckFull;
}

char16_t TCustomHexEditor::DisplayChar(int position) const {
    const int length = Core_->DataLength();
    if (position < 0 || position >= length)
        return 0;
    const uint8_t* data = Core_->Data();
    char16_t ch;
    if (Core_->UnicodeChars()) {
        uint16_t first = data[position];
        uint16_t second = position + 1 < length ? data[position + 1] : 0;
        if (Core_->UnicodeBigEndian() && position + 1 < length)
            std::swap(first, second);
        ch = static_cast<char16_t>(first | (second << 8));
        if (MaskChar_ != 0 && ch < 32)
            ch = MaskChar_;
        return ch;
    }
    ch = Core_->CurrentTranslation().ToDisplay(data[position]);
    if (MaskChar_ != 0 && (ch < 32 || ch == 255))
        ch = MaskChar_;
    return ch;
}

QString TCustomHexEditor::CellText(const THexCell& cell) {
    return Painter_->CellText(cell);
}

bool TCustomHexEditor::Selecting() const {
    return Selector_->Selecting();
}

void TCustomHexEditor::SetDropMarker(int position, bool inCharField) {
    if (position == DropMarkerPosition_ && inCharField == DropMarkerInCharField_)
        return;
    DropMarkerPosition_ = position;
    DropMarkerInCharField_ = inCharField;
    Repaint();
}

// --- Painting and caret ---

void TCustomHexEditor::Repaint() {
    if (RepaintPending_)
        return;
    RepaintPending_ = true;
    viewport()->update();
}

void TCustomHexEditor::paintEvent(QPaintEvent* event) {
    RepaintPending_ = false;
    Painter_->Paint(event->rect());
}

void TCustomHexEditor::RestartCaretBlink() {
    CaretBlinkOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        CaretTimer_.start(flash / 2);
    else
        CaretTimer_.stop();
    Repaint();
}

void TCustomHexEditor::ToggleCaretBlink() {
    CaretBlinkOn_ = !CaretBlinkOn_;
    viewport()->update(CaretRect());
}

// --- Model notifications ---

void TCustomHexEditor::BytesChanged(int, int) {
    Highlights_.clear();
    Repaint();
}

void TCustomHexEditor::BytesInserted(int, int) {
    Highlights_.clear();
    UpdateLayout();
}

void TCustomHexEditor::BytesRemoved(int, int) {
    Highlights_.clear();
    UpdateLayout();
}

void TCustomHexEditor::SetHighlightedRanges(std::vector<std::pair<int, int>> ranges) {
    Highlights_ = std::move(ranges);
    Repaint();
}

bool TCustomHexEditor::IsHighlighted(int first, int last) const {
    // The first range ending at or after `first`; painting asks once per visible cell.
    const auto found =
        std::lower_bound(Highlights_.begin(), Highlights_.end(), first,
                         [](const std::pair<int, int>& range, int at) { return range.second < at; });
    return found != Highlights_.end() && found->first <= last;
}

void TCustomHexEditor::ChangeMarksChanged(int, int) {
    Repaint();
}

void TCustomHexEditor::CaretMoved(const THexCaret&, const THexCaret& to) {
    if (hasFocus())
        ActiveFieldIsChar_ = to.InCharField;
    ScrollIntoView(Layout_.CellOfCaret(to));
    RestartCaretBlink();
}

void TCustomHexEditor::SelectionMoved(const THexSelection&, const THexSelection& to) {
    Selector_->SelectionMoved(to);
    Repaint();
}

void TCustomHexEditor::ModeChanged() {
    UpdateLayout();
}

void TCustomHexEditor::BookmarksChanged() {
    Repaint();
}

void TCustomHexEditor::RepaintRequested() {
    Repaint();
}

// --- Qt events ---

bool TCustomHexEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && WantTabs_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TCustomHexEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (AutoBytesPerRow_)
        ApplyAutoBytesPerRow();
    UpdateScrollBars();
    ScrollIntoView(CaretCell());
    Repaint();
}

void TCustomHexEditor::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { Keyboard_->KeyPress(*event); });
}

// Input methods (Chinese, Japanese and others) deliver what the user chose as committed text, not as
// key presses; the preedit text stays with the input method's own window.
void TCustomHexEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        Guarded([&] { Keyboard_->CommitText(event->commitString()); });
    event->accept();
}

QVariant TCustomHexEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The input method's window opens beside the caret (cells are placed in the viewport).
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle)
        return CellRect(CaretCell()).translated(viewport()->pos());
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TCustomHexEditor::mousePressEvent(QMouseEvent* event) {
    Guarded([&] { Mouse_->Press(*event, false); });
}

void TCustomHexEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] { Mouse_->Press(*event, true); });
}

void TCustomHexEditor::mouseMoveEvent(QMouseEvent* event) {
    Guarded([&] { Mouse_->Move(*event); });
}

void TCustomHexEditor::mouseReleaseEvent(QMouseEvent* event) {
    Guarded([&] { Mouse_->Release(*event); });
}

void TCustomHexEditor::wheelEvent(QWheelEvent* event) {
    Guarded([&] { Mouse_->Wheel(*event); });
}

void TCustomHexEditor::contextMenuEvent(QContextMenuEvent* event) {
    const THexCell cell = CellAt(event->pos());
    const bool offsetArea = cell.Col < THexLayout::FirstHexCol || cell.Row < THexLayout::FirstDataRow;
    if (offsetArea && OffsetPopupMenu_) {
        OffsetPopupMenu_->popup(event->globalPos());
        event->accept();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

void TCustomHexEditor::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    ActiveFieldIsChar_ = Core_->Caret().InCharField;
    RestartCaretBlink();
}

void TCustomHexEditor::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    Selector_->EndSelecting();
    CaretTimer_.stop();
    Repaint();
}

void TCustomHexEditor::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateLayout();
        RestartCaretBlink();
    } else if (event->type() == QEvent::PaletteChange) {
        Repaint();
    }
}
