// The buffer commands: files, fill and swap, find, go to, select and copy.
#include "TFrmFill.h"
#include "TFrmFind.h"
#include "TFrmMain.h"

#include "BufferFileName.h"
#include "BufferFiles.h"
#include "BufferFill.h"
#include "FormatText.h"
#include "GotoText.h"
#include "TBufferTools.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

QString TFrmMain::RunFileDialog(QFileDialog& Dialog) {
    if (FileDialogRunner)
        return FileDialogRunner(Dialog);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().front();
}

void TFrmMain::mOpenClick() {
    QFileDialog dialog(this, QString(), LastOpenName,
                       QString::fromStdString(QtFileFilter(MainTexts.sBufferFileFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // No default suffix: the file exists, and a name without a dot is a name like any other.
    const QString name = RunFileDialog(dialog);
    if (name.isEmpty())
        return;
    LastOpenName = name;
    OpenBufferFile(LastOpenName);
}

void TFrmMain::OpenBufferFile(const QString& FileName) {
    auto& editor = HexEditor->Core();
    // What the file replaces stays one undoable step; not when the file is refused unread.
    const bool recorded = Tools->RecordBulkWrite(
        0, editor.DataLength(),
        FormatText(MainTexts.BufferTools.sUndoLoad, {QFileInfo(FileName).fileName().toStdString()}));
    LogFileAction("open", FileName, [&] {
        try {
            LoadBufferFile(
                editor, FileName.toStdString(), static_cast<uint32_t>(SelectedChip.BufferSize),
                MainTexts.BufferFile, [this](const std::string& Text) { ShowWarning(Text); },
                TLoadHistory::Keep);
        } catch (...) {
            if (recorded)
                editor.DiscardNewestEntry();
            throw;
        }
    });
    CurrentFileName = FileName;
    RememberRecentFile(FileName);
    Tools->ShowHistoryNotice();
}

// Save writes to the file the buffer came from or went to last; only without one it asks.
void TFrmMain::mSaveClick() {
    if (CurrentFileName.isEmpty()) {
        mSaveAsClick();
        return;
    }
    LogFileAction("save", CurrentFileName, [this] {
        SaveBufferFile(HexEditor->Core(), CurrentFileName.toStdString(),
                       static_cast<uint32_t>(SelectedChip.BufferSize));
    });
    RememberRecentFile(CurrentFileName);
}

void TFrmMain::mSaveAsClick() {
    const auto entries = SplitFileFilter(MainTexts.sBufferFileFilter);
    QFileDialog dialog(this, QString(), CurrentFileName.isEmpty() ? LastSaveName : CurrentFileName,
                       QString::fromStdString(QtFileFilter(MainTexts.sBufferFileFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A name typed without an extension gets ".bin", unless every file is being shown.
    const auto suffixFor = [&dialog, entries](const QString& Filter) {
        const qsizetype index = dialog.nameFilters().indexOf(Filter);
        const bool everyFile = index >= 0 && static_cast<size_t>(index) < entries.size() &&
                               std::ranges::count(entries[static_cast<size_t>(index)].Patterns, "*.*") > 0;
        dialog.setDefaultSuffix(everyFile ? QString()
                                          : QString::fromLatin1(BufferFileDefaultExtension).mid(1));
    };
    suffixFor(dialog.selectedNameFilter());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
    const QString name = RunFileDialog(dialog);
    if (name.isEmpty())
        return;
    LastSaveName = name;
    LogFileAction("save", LastSaveName, [this] {
        SaveBufferFile(HexEditor->Core(), LastSaveName.toStdString(),
                       static_cast<uint32_t>(SelectedChip.BufferSize));
    });
    CurrentFileName = LastSaveName;
    RememberRecentFile(CurrentFileName);
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* Event) {
    if (Event->mimeData()->hasUrls() && !OperationRunning)
        Event->acceptProposedAction();
}

// Only the first file of a drop is loaded.
void TFrmMain::dropEvent(QDropEvent* Event) {
    const auto urls = Event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile() || OperationRunning)
        return;
    Event->acceptProposedAction();
    Guarded([&] { OpenBufferFile(urls.front().toLocalFile()); });
}

void TFrmMain::mFillClick() {
    if (SelectedChip.BufferSize <= 0)
        return;
    TFrmFill dialog(this, MainTexts, static_cast<uint32_t>(SelectedChip.BufferSize));
    if (LastFillValues)
        dialog.SetValues(*LastFillValues);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LastFillValues = dialog.Values();
    const TFillPlan plan = MakeFillPlan(dialog.Values());
    const uint32_t start = TickCount();
    PB->setValue(0);
    FillBuffer(
        HexEditor->Core(), plan,
        [this](int Percent) {
            PB->setValue(Percent);
            QCoreApplication::processEvents();
        },
        FormatText(MainTexts.BufferTools.sUndoFill, {AddressText(plan.Begin), AddressText(plan.End)}));
    PB->setValue(100);
    HexEditor->Core().Refresh();
    spUseTime->setText(QString::fromStdString(FillTimingText(
        MainTexts.Operation.sUseTime, Buttons["BtnFill"]->text().toStdString(), TickCount() - start)));
}

void TFrmMain::mSwapClick() {
    if (SelectedChip.BufferSize > 1)
        SwapBytesAtCaret(HexEditor->Core());
}

void TFrmMain::mFindClick() {
    const QPoint at = mapToGlobal(QPoint(ChipPanel->width() + 5, 45));
    if (!ShowFindDialog(this, Find, at, HexEditor->Core().SwapNibbles()))
        return;
    mFindNextClick();
}

void TFrmMain::mFindNextClick() {
    switch (FindNext(HexEditor->Core(), Find)) {
    case TFindOutcome::foNoSearch:
        mFindClick();
        break;
    case TFindOutcome::foNotFound:
        // From the start there is nothing more to wrap to; past it, the user may go round once.
        if (HexEditor->Core().CaretPosition() > 0 &&
            TMessageBoxes::Ask(
                this, QString::fromStdString(MainTexts.Caption),
                QString::fromStdString(MainTexts.sFindWrapAround),
                {QString::fromStdString(MainTexts.sFindFromStart), QString::fromStdString(MainTexts.sCancel)},
                1) == 0) {
            HexEditor->Core().MoveCaretTo(0);
            if (FindNext(HexEditor->Core(), Find) == TFindOutcome::foFound)
                break;
        }
        ShowInfo(FindNotFoundText(MainTexts.sFindNotWords, Find));
        break;
    case TFindOutcome::foFound:
    case TFindOutcome::foRefused:
        break;
    }
}

void TFrmMain::mGotoClick() {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QString::fromStdString(MainTexts.sGoto), QString::fromLatin1(GotoPrompt),
                              QLineEdit::Normal, QString::fromStdString(GotoText), &ok);
    if (!ok)
        return;
    GotoText = text.toStdString();
    if (!GotoText.empty())
        GotoByText(HexEditor->Core(), GotoText);
}

void TFrmMain::mSelectAllClick() {
    HexEditor->Core().SelectAll();
}

void TFrmMain::mCopyClick() {
    HexEditor->Core().SetClipboardAsHexText(false);
    HexEditor->CopySelection();
}

void TFrmMain::mCopyAsHexClick() {
    HexEditor->Core().SetClipboardAsHexText(true);
    HexEditor->CopySelection();
}

void TFrmMain::mBufferClick() {
    const bool selection = HexEditor->Core().SelectionAvailable();
    for (QAction* copy : {mCopy, mCopyAsHex, pCopy, pCopyAsHex})
        copy->setEnabled(selection);
}

// A right click in the editor that the editor leaves alone opens the editor's menu.
void TFrmMain::contextMenuEvent(QContextMenuEvent* Event) {
    if (HexEditor->rect().contains(HexEditor->mapFromGlobal(Event->globalPos()))) {
        PopupMenu->popup(Event->globalPos());
        Event->accept();
        return;
    }
    QMainWindow::contextMenuEvent(Event);
}
