#include "TBufferTools.h"

#include "BufferFileName.h"
#include "BufferFiles.h"
#include "FormTranslation.h"
#include "FormatText.h"
#include "TChipMap.h"
#include "TFrmChecksums.h"
#include "TFrmMain.h"
#include "THexEditorEx.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

// The GUI lists at most this many ranges; the counts stay whole.
constexpr size_t ListedRanges = 10000;
// The most bytes one background job copies from the buffer, so that the copy never holds up typing.
constexpr size_t JobBytes = 8u << 20;

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

std::string Hex8(uint64_t Value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIX64, Value);
    return text;
}

std::string LeafName(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

} // namespace

TBufferTools::TBufferTools(TFrmMain& Window) : Window(Window) {
    THexEditorCore& core = Window.Editor().Core();
    Cache.Resize(static_cast<uint64_t>(core.DataLength()));
    core.AddListener(this);
    Workers.setMaxThreadCount(1);

    auto* buffer = Window.findChild<QMenu*>("mBuffer");
    QAction* first = buffer->actions().value(0);
    auto command = [this, buffer](const char* Name, const QString& Caption, void (TBufferTools::*Handler)()) {
        auto* action = new QAction(Caption, buffer);
        action->setObjectName(QString::fromLatin1(Name));
        connect(action, &QAction::triggered, this,
                [this, Handler] { this->Window.Guarded([&] { (this->*Handler)(); }); });
        return action;
    };
    // Their captions name the step, so the language file does not set them.
    mUndo = command("mUndo", {}, &TBufferTools::mUndoClick);
    mUndo->setShortcut(QKeySequence::Undo);
    SetComponentTag(*mUndo, NoTranslateTag);
    mRedo = command("mRedo", {}, &TBufferTools::mRedoClick);
    mRedo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    SetComponentTag(*mRedo, NoTranslateTag);
    buffer->insertAction(first, mUndo);
    buffer->insertAction(first, mRedo);
    buffer->insertSeparator(first);
    buffer->addSeparator();
    mCompare = command("mCompare", QString::fromUtf8("与文件比较(&M)..."), &TBufferTools::mCompareClick);
    mChecksums = command("mChecksums", QString::fromUtf8("校验和(&K)..."), &TBufferTools::mChecksumsClick);
    buffer->addAction(mCompare);
    buffer->addAction(mChecksums);
    connect(buffer, &QMenu::aboutToShow, this, &TBufferTools::RefreshTexts);

    spCrc = new QLabel(Window.statusBar());
    spCrc->setObjectName("spCrc");
    spCrc->setMinimumWidth(130);
    SetComponentTag(*spCrc, NoTranslateTag);
    Window.statusBar()->addPermanentWidget(spCrc);

    Map = new TChipMap(Cache, Window.centralWidget());
    SetComponentTag(*Map, NoTranslateTag);
    if (auto* layout = qobject_cast<QBoxLayout*>(Window.centralWidget()->layout()))
        layout->addWidget(Map);
    Map->OnJump = [this](uint64_t Address) { JumpTo(Address); };

    DifferencesDock = new QDockWidget(&Window);
    DifferencesDock->setObjectName("DifferencesDock");
    SetComponentTag(*DifferencesDock, NoTranslateTag);
    auto* panel = new QWidget(DifferencesDock);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    DifferencesSummary = new QLabel(panel);
    DifferencesSummary->setObjectName("DifferencesSummary");
    DifferencesSummary->setWordWrap(true);
    DifferencesList = new QTreeWidget(panel);
    DifferencesList->setObjectName("DifferencesList");
    DifferencesList->setColumnCount(3);
    DifferencesList->setRootIsDecorated(false);
    DifferencesList->setUniformRowHeights(true);
    layout->addWidget(DifferencesSummary);
    layout->addWidget(DifferencesList, 1);
    DifferencesDock->setWidget(panel);
    Window.addDockWidget(Qt::BottomDockWidgetArea, DifferencesDock);
    DifferencesDock->hide();
    connect(DifferencesList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (Item != nullptr)
            JumpTo(Item->data(0, Qt::UserRole).toULongLong());
    });

    Throttle.setSingleShot(true);
    Throttle.setInterval(200);
    connect(&Throttle, &QTimer::timeout, this, &TBufferTools::Refresh);
    RefreshTexts();
    Schedule();
}

TBufferTools::~TBufferTools() {
    Workers.waitForDone();
    Window.Editor().Core().RemoveListener(this);
}

const TBufferToolTexts& TBufferTools::Texts() const {
    return Window.Texts().BufferTools;
}

void TBufferTools::SetUndoBudget(int64_t Bytes) {
    Window.Editor().Core().SetMaxUndo(static_cast<int>(std::clamp<int64_t>(Bytes, 1, INT32_MAX)));
}

bool TBufferTools::RecordBulkWrite(int Position, int Count, const std::string& Description) {
    THexEditorCore& core = Window.Editor().Core();
    // Asked of the history itself: during a chip read the editor is read-only and offers no undo.
    const bool hadHistory = core.UndoStorage().EntryCount() > 0 || core.UndoStorage().RedoCount() > 0;
    if (core.RecordBulkWrite(Position, Count, Description))
        return true;
    HistoryLost = HistoryLost || hadHistory;
    return false;
}

void TBufferTools::ShowHistoryNotice() {
    if (!HistoryLost)
        return;
    HistoryLost = false;
    Window.ShowWarning(FormatText(Texts().sHistoryCleared, {int64_t{Window.Editor().Core().DataLength()},
                                                            int64_t{Window.Editor().Core().MaxUndo()}}));
}

// --- History ---

QString TBufferTools::StepName(const std::string& Description) const {
    std::string name = Description;
    for (size_t kind = 0; kind < Texts().sUndoKinds.size(); ++kind)
        if (Description == DefaultUndoDescription(static_cast<THexUndoKind>(kind)))
            name = Texts().sUndoKinds[kind];
    // A file name may hold '&', which the menu would take for a shortcut mark.
    QString text = Q(name);
    text.replace('&', QStringLiteral("&&"));
    return text;
}

void TBufferTools::RefreshTexts() {
    const TBufferToolTexts& texts = Texts();
    THexEditorCore& core = Window.Editor().Core();
    const THexUndoStorage& history = core.UndoStorage();
    const bool undo = core.UndoAvailable();
    const bool redo = core.RedoAvailable();
    mUndo->setText(undo ? Q(FormatText(texts.sUndoNamed, {StepName(history.Description()).toStdString()}))
                        : Q(texts.sUndo));
    mRedo->setText(redo ? Q(FormatText(texts.sRedoNamed, {StepName(history.RedoDescription()).toStdString()}))
                        : Q(texts.sRedo));
    mUndo->setEnabled(undo);
    mRedo->setEnabled(redo);
    DifferencesDock->setWindowTitle(Q(texts.sDifferencesCaption));
    DifferencesList->setHeaderLabels({Q(texts.sColumnStart), Q(texts.sColumnEnd), Q(texts.sColumnCount)});
    Map->SetTexts(texts.sMapSector, texts.sMapStates);
}

void TBufferTools::mUndoClick() {
    if (Window.Editor().Core().UndoAvailable())
        Window.Editor().Core().UndoLast();
    RefreshTexts();
}

void TBufferTools::mRedoClick() {
    if (Window.Editor().Core().RedoAvailable())
        Window.Editor().Core().RedoLast();
    RefreshTexts();
}

// --- Keeping up with the buffer ---

void TBufferTools::BytesChanged(int Position, int Count) {
    Cache.MarkDirty(static_cast<uint64_t>(Position), static_cast<uint64_t>(Count));
    DataChanged();
}

void TBufferTools::BytesInserted(int Position, int) {
    const auto length = static_cast<uint64_t>(Window.Editor().Core().DataLength());
    Cache.Resize(length);
    Cache.MarkDirty(static_cast<uint64_t>(Position), length - static_cast<uint64_t>(Position));
    DataChanged();
}

void TBufferTools::BytesRemoved(int Position, int Count) {
    BytesInserted(Position, Count);
}

void TBufferTools::SelectionMoved(const THexSelection&, const THexSelection&) {
    Schedule();
}

void TBufferTools::ModeChanged() {
    Schedule();
}

// Differences shown are those of the data as it was compared.
void TBufferTools::DataChanged() {
    Map->ClearDifferences();
    Schedule();
}

// At most one refresh per interval, however fast the edits come.
void TBufferTools::Schedule() {
    if (!Throttle.isActive())
        Throttle.start();
}

void TBufferTools::Refresh() {
    RefreshTexts();
    Map->update();
    if (Cache.HasDirty() && !JobRunning)
        StartJob();
    ShowCrc();
}

// The dirty blocks are copied here and computed on the worker; a block changed meanwhile is not taken
// from the result and goes into the next job.
void TBufferTools::StartJob() {
    auto job =
        std::make_shared<TBufferBlockCache::TJob>(Cache.TakeDirty(Window.Editor().Core().Data(), JobBytes));
    JobRunning = true;
    Workers.start([this, job] {
        auto result = std::make_shared<TBufferBlockCache::TResult>(TBufferBlockCache::Compute(*job));
        QMetaObject::invokeMethod(
            this,
            [this, job, result] {
                JobRunning = false;
                Cache.Apply(*job, *result);
                Map->update();
                if (Cache.HasDirty())
                    StartJob();
                else
                    ShowCrc();
            },
            Qt::QueuedConnection);
    });
}

void TBufferTools::ShowCrc() {
    const TBufferToolTexts& texts = Texts();
    if (!Cache.Complete()) {
        spCrc->setText(Q(texts.sCrcPending));
        return;
    }
    const THexEditorCore& core = Window.Editor().Core();
    if (core.SelectionAvailable()) {
        const auto low = static_cast<uint64_t>(core.SelectionLow());
        const auto high = static_cast<uint64_t>(core.SelectionHigh());
        const uint32_t crc = Cache.Crc32(core.Data(), low, high + 1);
        spCrc->setText(Q(FormatText(texts.sCrcSelection, {Hex8(low), Hex8(high), Hex8(crc)})));
    } else {
        const uint32_t crc = Cache.Crc32(core.Data(), 0, Cache.Length());
        spCrc->setText(Q(FormatText(texts.sCrcBuffer, {Hex8(crc)})));
    }
}

// --- Checksums ---

void TBufferTools::mChecksumsClick() {
    const THexEditorCore& core = Window.Editor().Core();
    const bool selection = core.SelectionAvailable();
    const auto begin = static_cast<uint64_t>(selection ? core.SelectionLow() : 0);
    const auto end = static_cast<uint64_t>(selection ? core.SelectionHigh() + 1 : core.DataLength());
    const std::string range =
        FormatText(Texts().sChecksumsOf,
                   {Hex8(begin), Hex8(end > begin ? end - 1 : begin), static_cast<int64_t>(end - begin)});
    TFrmChecksums dialog(&Window, core, begin, end, Q(range), Texts(), Window.Editor().font());
    SetComponentTag(dialog, NoTranslateTag);
    dialog.exec();
}

// --- Compare ---

void TBufferTools::mCompareClick() {
    QFileDialog dialog(&Window, Q(Texts().sCompareCaption), QString(),
                       Q(QtFileFilter(Window.Texts().sBufferFileFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString name = Window.RunFileDialog(dialog);
    if (!name.isEmpty())
        CompareWithFile(name);
}

void TBufferTools::CompareWithFile(const QString& FileName) {
    const TMainTexts& main = Window.Texts();
    const std::string file = FileName.toStdString();
    const std::vector<uint8_t> image =
        LoadBufferImage(file, BufferFileExtent(file, main.BufferFile), 0xFF, main.BufferFile,
                        [this](const std::string& Text) { Window.ShowWarning(Text); });
    ShowDifferences(image, LeafName(file));
}

void TBufferTools::ShowDifferences(const std::vector<uint8_t>& Other, const std::string& Name) {
    const TBufferToolTexts& texts = Texts();
    const THexEditorCore& core = Window.Editor().Core();
    const auto length = static_cast<size_t>(core.DataLength());
    Comparison = CompareBuffers(core.Data(), length, Other.data(), Other.size(), 0xFF, ListedRanges);

    std::string summary =
        Name.empty() ? FormatText(texts.sVerifyDiffers, {static_cast<int64_t>(Comparison.DifferingBytes),
                                                         static_cast<int64_t>(Comparison.RangeCount)})
        : Comparison.Equal()
            ? FormatText(texts.sCompareEqual, {Name})
            : FormatText(texts.sCompareDiffers, {Name, static_cast<int64_t>(Comparison.DifferingBytes),
                                                 static_cast<int64_t>(Comparison.RangeCount)});
    if (Comparison.SizeA != Comparison.SizeB)
        summary += " " + FormatText(texts.sSizesDiffer, {static_cast<int64_t>(Comparison.SizeA),
                                                         static_cast<int64_t>(Comparison.SizeB)});
    if (Comparison.Truncated())
        summary += " " + FormatText(texts.sRangesCut, {static_cast<int64_t>(Comparison.Ranges.size())});
    DifferencesSummary->setText(Q(summary));

    const QSignalBlocker quiet(DifferencesList);
    DifferencesList->clear();
    QList<QTreeWidgetItem*> items;
    std::vector<std::pair<int, int>> highlights;
    for (const TDiffRange& range : Comparison.Ranges) {
        auto* item = new QTreeWidgetItem(
            {Q("0x" + Hex8(range.Start)), Q("0x" + Hex8(range.End)), QString::number(range.Count())});
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(range.Start));
        items.append(item);
        if (range.Start < length)
            highlights.emplace_back(static_cast<int>(range.Start),
                                    static_cast<int>(std::min<uint64_t>(range.End, length - 1)));
    }
    DifferencesList->addTopLevelItems(items);
    Window.Editor().SetHighlightedRanges(std::move(highlights));
    Map->SetDifferences(
        DifferingBlocks(core.Data(), length, Other.data(), Other.size(), TBufferBlockCache::BlockSize));
    RefreshTexts();
    DifferencesDock->show();
    DifferencesDock->raise();
}

void TBufferTools::JumpTo(uint64_t Address) {
    THexEditorCore& core = Window.Editor().Core();
    if (core.DataLength() == 0)
        return;
    core.MoveCaretTo(
        static_cast<int>(std::min<uint64_t>(Address, static_cast<uint64_t>(core.DataLength() - 1))));
    Window.Editor().setFocus();
}
