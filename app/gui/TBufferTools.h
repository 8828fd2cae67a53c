#pragma once

#include "BufferCompare.h"
#include "TBufferBlockCache.h"
#include "THexModelListener.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QTreeWidget;
class TChipMap;
class TFrmMain;
struct TBufferToolTexts;

// The main window's tools around the buffer: the history's Undo and Redo items, the CRC-32 in the
// status bar and the Checksums dialog, Compare with file and its list of differences, and the chip map
// beside the editor. It listens to the editor's model to keep the block cache current; the window
// owns it and destroys it before the editor.
class TBufferTools : public QObject, private THexModelListener {
    Q_OBJECT

public:
    // Adds the items to the Buffer menu (object name "mBuffer"), the CRC-32 pane to the status bar and
    // the chip map to the central area's layout.
    explicit TBufferTools(TFrmMain& Window);
    ~TBufferTools() override;
    TBufferTools(const TBufferTools&) = delete;
    TBufferTools& operator=(const TBufferTools&) = delete;

    // The history's byte budget (Config.ini [Config] UndoBudgetMiB).
    void SetUndoBudget(int64_t Bytes);
    // Before the owner overwrites Count bytes at Position (a chip read, a file load): one undoable step
    // named Description, or, when it does not fit the budget, an emptied history; a history lost that
    // way is told by ShowHistoryNotice.
    bool RecordBulkWrite(int Position, int Count, const std::string& Description);
    void ShowHistoryNotice();

    void mUndoClick();
    void mRedoClick();
    void mCompareClick();
    void mChecksumsClick();
    // Compares the buffer with the buffer FileName makes (at its own length) and lists the differences.
    void CompareWithFile(const QString& FileName);
    // Lists the differences between the buffer and Other: a file's buffer named Name, or with no name
    // the chip's contents after a failed verify.
    void ShowDifferences(const std::vector<uint8_t>& Other, const std::string& Name);
    // The texts of the items, after a change of language or of the history.
    void RefreshTexts();

    [[nodiscard]] const TBufferBlockCache& Blocks() const { return Cache; }
    [[nodiscard]] TChipMap& ChipMap() { return *Map; }
    // The last comparison's outcome (empty before any).
    [[nodiscard]] const TBufferComparison& LastComparison() const { return Comparison; }

private:
    // THexModelListener
    void BytesChanged(int Position, int Count) override;
    void BytesInserted(int Position, int Count) override;
    void BytesRemoved(int Position, int Count) override;
    void SelectionMoved(const THexSelection& From, const THexSelection& To) override;
    void ModeChanged() override;

    void DataChanged();
    void Schedule();
    void Refresh();
    void StartJob();
    void ShowCrc();
    void JumpTo(uint64_t Address);
    [[nodiscard]] QString StepName(const std::string& Description) const;
    [[nodiscard]] const TBufferToolTexts& Texts() const;

    TFrmMain& Window;
    TBufferBlockCache Cache;
    TBufferComparison Comparison;
    TChipMap* Map = nullptr;
    QAction* mUndo = nullptr;
    QAction* mRedo = nullptr;
    QAction* mCompare = nullptr;
    QAction* mChecksums = nullptr;
    QLabel* spCrc = nullptr;
    QDockWidget* DifferencesDock = nullptr;
    QLabel* DifferencesSummary = nullptr;
    QTreeWidget* DifferencesList = nullptr;
    QTimer Throttle;
    // One block job at a time; the pool is waited for before this object goes.
    QThreadPool Workers;
    bool JobRunning = false;
    bool HistoryLost = false;
};
