#pragma once

#include "THexTypes.h"
#include "THexUndoKind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THexEditorCore;

// The undo history of one editor: entries back to back in one growable stream, oldest first, each
// ending with a copy of its size so the newest is found from the end. The stream is bounded by the
// editor's MaxUndo byte budget: before a new entry is appended, the oldest are dropped from the front
// until the stream fits (the new entry itself may exceed the budget). Every undo leaves a redo step (an
// image of the state before it and the entry itself) on a redo stack, so several undos can be redone in
// turn; any new change empties that stack.
//
// The storage belongs to its editor and works on it: recording reads the bytes about to be destroyed,
// undo and redo change the data through the editor's primitives.
class THexUndoStorage {
public:
    explicit THexUndoStorage(THexEditorCore& editor);
    ~THexUndoStorage();
    THexUndoStorage(const THexUndoStorage&) = delete;
    THexUndoStorage& operator=(const THexUndoStorage&) = delete;

    // Records what the change of `kind` over (position, count) is about to destroy. Called after the
    // editor's permission check and before the data changes; records nothing while locked.
    void RecordChange(THexUndoKind kind, int position, std::string_view description, int count2, int count);

    [[nodiscard]] bool UndoAvailable() const;
    [[nodiscard]] bool RedoAvailable() const;
    void UndoLast();
    void RedoLast();

    void LockHistory() { ++Lock_; }
    void UnlockHistory() {
        if (Lock_ > 0)
            --Lock_;
    }
    [[nodiscard]] int UpdateLock() const { return Lock_; }
    void ResetHistory(bool clearRedo);
    // Keeps the history but makes every state it would go back to count as modified: the data was
    // saved or loaded from its source, so anything undone or redone differs from that source.
    void MarkStatesModified();
    // Drops the newest entry without undoing it.
    void DiscardNewest() { DropNewest(nullptr); }

    // Entries joined later by EndGroup are kept whole: no trimming between BeginGroup and EndGroup.
    void BeginGroup();
    void EndGroup(std::string_view description);

    [[nodiscard]] int EntryCount() const { return Count_; }
    [[nodiscard]] size_t StreamSize() const { return Stream_.size(); }
    // The description of the newest entry ("" when there is none).
    [[nodiscard]] const std::string& Description() const { return Description_; }
    // The kind of the newest entry, for the owner's menu texts; only valid with EntryCount() > 0.
    [[nodiscard]] THexUndoKind NewestKind() const;
    // The description of the step RedoLast would redo ("" when there is none), and how many there are.
    [[nodiscard]] const std::string& RedoDescription() const;
    [[nodiscard]] size_t RedoCount() const;
    // Bytes held by the redo steps; the oldest steps are dropped to keep it within MaxUndo.
    [[nodiscard]] size_t RedoSize() const { return RedoBytes_; }

private:
    struct TState;
    struct TEntry;
    struct TRedoImage;
    struct TRedoStep;

    [[nodiscard]] TState CaptureState() const;
    void RestoreState(const TState& state);
    [[nodiscard]] bool ParseNewest(TEntry& entry) const;
    void Trim();
    void DropNewest(std::vector<uint8_t>* undone);
    [[nodiscard]] std::unique_ptr<TRedoImage> UndoOne();
    [[nodiscard]] std::unique_ptr<TRedoImage> TakeRedoImage(const TEntry& entry);
    void RedoOne(TRedoImage& image);
    void PushRedoStep(TRedoStep step);
    void ClearRedo();
    void ValidateUndo(const TEntry& entry) const;

    THexEditorCore& Editor_;
    std::vector<uint8_t> Stream_;
    int Count_ = 0;
    int Lock_ = 0;
    int GroupDepth_ = 0;
    int GroupStartCount_ = 0;
    std::string Description_;
    // The next step to redo is the last one.
    std::vector<TRedoStep> RedoSteps_;
    size_t RedoBytes_ = 0;
};
