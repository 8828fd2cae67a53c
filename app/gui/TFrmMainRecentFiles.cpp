// The File menu's list of the files opened or saved last.
#include "TFrmMain.h"

#include "FormatText.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

void TFrmMain::BuildRecentFilesMenu() {
    auto* mFile = findChild<QMenu*>("mFile");
    mRecentFiles = new QMenu(QString::fromUtf8("最近的文件(&R)"), this);
    mRecentFiles->setObjectName("mRecentFiles");
    // Below Save As, above the separator before Exit.
    const auto actions = mFile->actions();
    QAction* before = nullptr;
    for (qsizetype i = 0; i + 1 < actions.size() && before == nullptr; ++i)
        if (actions[i]->isSeparator() && actions[i + 1]->objectName() == QLatin1String("mExit"))
            before = actions[i];
    mFile->insertMenu(before, mRecentFiles);
    mClearRecentFiles = new QAction(QString::fromUtf8("清除列表(&C)"), this);
    mClearRecentFiles->setObjectName("mClearRecentFiles");
    connect(mClearRecentFiles, &QAction::triggered, this, [this] {
        RecentFiles.Clear();
        RecentFilesChanged();
    });
    EditingControls.push_back(mRecentFiles->menuAction());
    RecentFiles.Read(*ConfigIni);
    FillRecentFilesMenu();
}

void TFrmMain::FillRecentFilesMenu() {
    // An entry may be the one whose click got here: it goes when the click has been handled.
    for (QAction* action : mRecentFiles->actions()) {
        mRecentFiles->removeAction(action);
        if (action != mClearRecentFiles)
            action->deleteLater();
    }
    int number = 0;
    for (const auto& file : RecentFiles.Files()) {
        const QString name = QString::fromStdString(file);
        QString caption = name;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Entries have no names: their captions are the files', never translated.
        auto* item = mRecentFiles->addAction(QStringLiteral("&%1 %2").arg(++number).arg(caption));
        connect(item, &QAction::triggered, this, [this, name] { Guarded([&] { OpenRecentFile(name); }); });
    }
    mRecentFiles->addSeparator();
    mRecentFiles->addAction(mClearRecentFiles);
    mClearRecentFiles->setEnabled(!RecentFiles.Files().empty());
}

// The list is kept in Config.ini at once; a Config.ini that cannot be written is reported when the
// program ends, where the other settings are written too, not at every file opened.
void TFrmMain::RecentFilesChanged() {
    try {
        RecentFiles.Write(*ConfigIni);
    } catch (const std::exception&) {
    }
    FillRecentFilesMenu();
}

void TFrmMain::RememberRecentFile(const QString& FileName) {
    RecentFiles.Add(QFileInfo(FileName).absoluteFilePath().toStdString());
    RecentFilesChanged();
}

void TFrmMain::OpenRecentFile(const QString& FileName) {
    if (OperationRunning)
        return;
    if (!QFileInfo(FileName).isFile()) {
        RecentFiles.Remove(FileName.toStdString());
        RecentFilesChanged();
        ShowWarning(FormatText(MainTexts.sRecentFileMissing, {FileName.toStdString()}));
        return;
    }
    LastOpenName = FileName;
    OpenBufferFile(FileName);
}
