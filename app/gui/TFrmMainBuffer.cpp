// The buffer commands: files, fill and swap, find, go to, select and copy.
#include "TFrmFill.h"
#include "TFrmFind.h"
#include "TFrmMain.h"

#include "BufferFileName.h"
#include "BufferFiles.h"
#include "BufferFill.h"
#include "ChipState.h"
#include "GotoText.h"
#include "THexEditorEx.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

namespace {

QString FileFilter() {
    return QString::fromStdString(QtFileFilter(BufferFileFilter));
}

} // namespace

void TFrmMain::mOpenClick() {
    QFileDialog dialog(this, QString(), LastOpenName, FileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromLatin1(BufferFileDefaultExtension).mid(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LastOpenName = dialog.selectedFiles().front();
    OpenBufferFile(LastOpenName);
}

void TFrmMain::OpenBufferFile(const QString& FileName) {
    LoadBufferFile(HexEditor->Core(), FileName.toStdString(), static_cast<uint32_t>(BufferSize),
                   MainTexts.BufferFile, [this](const std::string& Text) { ShowWarning(Text); });
}

void TFrmMain::mSaveClick() {
    QFileDialog dialog(this, QString(), LastSaveName, FileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromLatin1(BufferFileDefaultExtension).mid(1));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LastSaveName = dialog.selectedFiles().front();
    SaveBufferFile(HexEditor->Core(), LastSaveName.toStdString(), static_cast<uint32_t>(BufferSize));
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
    if (BufferSize <= 0)
        return;
    TFrmFill dialog(this, MainTexts, static_cast<uint32_t>(BufferSize));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TFillPlan plan = MakeFillPlan(dialog.Values());
    const uint32_t start = TickCount();
    PB->setValue(0);
    FillBuffer(HexEditor->Core(), plan, [this](int Percent) {
        PB->setValue(Percent);
        QCoreApplication::processEvents();
    });
    PB->setValue(100);
    HexEditor->Core().Refresh();
    spUseTime->setText(QString::fromStdString(FillTimingText(
        MainTexts.Operation.sUseTime, Buttons["BtnFill"]->text().toStdString(), TickCount() - start)));
}

void TFrmMain::mSwapClick() {
    if (BufferSize > 1)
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
