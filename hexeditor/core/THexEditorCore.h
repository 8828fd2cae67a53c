#pragma once

#include "THexChangeMarks.h"
#include "THexMemoryStream.h"
#include "THexModelListener.h"
#include "THexTranslation.h"
#include "THexTypes.h"
#include "THexUndoKind.h"
#include "THexUndoStorage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The hex editor's model: the ChipBuffer and everything that belongs to it (modified flag, change
// marks, insert mode, caret, selection, bookmarks, undo history, search). The widget paints it and turns
// keys and mouse into calls on it; the rest of the program calls it directly.
//
// Contract: GUI thread only. Every failing call raises EHexEditor and changes nothing. Views learn about
// changes through THexModelListener (the listeners must outlive their registration). The selection-changed
// notification is asynchronous: the owner supplies how a "post to myself" is done (SetPostHandler) and
// calls DeliverSelectionChanged when that posted message arrives.
class THexEditorCore {
public:
    THexEditorCore();
    virtual ~THexEditorCore();
    THexEditorCore(const THexEditorCore&) = delete;
    THexEditorCore& operator=(const THexEditorCore&) = delete;

    // --- Length and raw access: no history, no change marks ---
    [[nodiscard]] int DataLength() const { return Data_.Size(); }
    void SetDataLength(int newLength);
    [[nodiscard]] uint8_t GrowthFillByte() const { return GrowthFillByte_; }
    void SetGrowthFillByte(uint8_t value) { GrowthFillByte_ = value; }
    [[nodiscard]] uint8_t GetByte(int position) const;
    void SetByte(int position, uint8_t value);
    void ReadRange(void* dest, int position, int count) const;
    virtual void WriteRange(const void* source, int position, int count);
    // Direct read access for painting and bulk readers: DataLength() bytes.
    [[nodiscard]] const uint8_t* Data() const { return Data_.Data(); }
    // Asks the views to repaint now; the owner calls it after a batch of bulk writes.
    void Refresh();

    // --- Changes with history ---
    void ChangeByte(uint8_t oldValue, uint8_t newValue, int position);
    // Two bytes at once (unicode mode); the 16-bit values are in memory order, low byte first.
    void ChangeWord(uint16_t oldValue, uint16_t newValue, int position);
    void InsertBytes(const void* source, int count, int position, bool moveCaret,
                     std::string_view description = {});
    void AppendBytes(const void* source, int count, bool moveCaret, std::string_view description = {});
    void ReplaceSelectionWith(const void* source, int count, bool moveCaret,
                              std::string_view description = {});
    // Overwrites `count` bytes at `position` as one undoable step (a fill of millions of bytes is
    // taken back at once); the length, the caret and the selection stay as they are. `make` writes the
    // new bytes in place, given the first byte of the range, so they are never copied.
    void OverwriteRange(int position, int count, const std::function<void(uint8_t* range)>& make,
                        std::string_view description = {});
    void DeleteSelectedBytes(std::string_view description = {});
    // Removes `count` bytes at `position` with history ("Remove data"); the caret and selection follow
    // as for DeleteSelectedBytes. Used by the keyboard's Delete and Backspace.
    void DeleteBytes(int position, int count, std::string_view description = {});
    // Records where the caret and selection were ("Cursor movement"), so undo can take the user back.
    void RecordCursorMovement(int position, int count);
    // Changes made between these two calls are undone together in one step (a move by drag and drop).
    // The history is not trimmed in between, so the group stays whole even with a small MaxUndo.
    void BeginChangeGroup();
    void EndChangeGroup(std::string_view description);
    // While lifted, NoSizeChange does not refuse inserting and removing: a move inside the editor
    // removes and re-inserts the same bytes, so the length is the same afterwards. Hold it with
    // THexFixedLengthLift so that every exit restores it.
    [[nodiscard]] bool FixedLengthLifted() const { return FixedLengthLifted_; }
    void SetFixedLengthLifted(bool value) { FixedLengthLifted_ = value; }

    // --- Undo history ---
    [[nodiscard]] int MaxUndo() const { return MaxUndo_; }
    void SetMaxUndo(int bytes) { MaxUndo_ = bytes; }
    [[nodiscard]] bool UndoAvailable() const;
    [[nodiscard]] bool RedoAvailable() const;
    void UndoLast();
    void RedoLast();
    void LockHistory();
    void UnlockHistory();
    void ResetHistory(bool clearRedo);
    // Before the owner overwrites `count` bytes at `position` in bulk (a chip read, a file load): keeps
    // the old bytes as one undoable step. When they do not fit the MaxUndo budget, or the memory for
    // them cannot be had, the history is emptied instead and false returned, so the owner can say so;
    // an older entry must never be undone over data it no longer describes.
    bool RecordBulkWrite(int position, int count, std::string_view description);
    // Drops the newest entry without undoing it: the change it was recorded for did not happen.
    void DiscardNewestEntry();
    // The data matches its source now (saved, loaded, read from the chip): clears the modified flag and
    // the change marks like SetDataModified(false), but keeps the history; whatever it goes back to
    // counts as modified.
    void MarkUnmodified();
    [[nodiscard]] const THexUndoStorage& UndoStorage() const { return *Undo_; }

    // --- Modified flag, change marks, document ---
    [[nodiscard]] bool DataModified() const { return DataModified_; }
    // Writing false also empties the change marks and the undo history.
    void SetDataModified(bool value);
    [[nodiscard]] bool HasChangeMark(int position) const { return Marks_.IsSet(position); }
    [[nodiscard]] bool CanSave() const;
    [[nodiscard]] const std::string& DocumentName() const { return DocumentName_; }
    void SetDocumentName(std::string name) { DocumentName_ = std::move(name); }
    [[nodiscard]] bool DocumentReadOnly() const { return DocumentReadOnly_; }
    void SetDocumentReadOnly(bool value) { DocumentReadOnly_ = value; }
    void ResetToEmpty(std::string_view name);
    // Called when the widget's window first exists: a document never set up becomes an empty "Untitled".
    void WindowCreated();

    // --- Modes ---
    [[nodiscard]] bool InsertMode() const;
    void SetInsertMode(bool value);
    [[nodiscard]] bool AllowInsertMode() const { return AllowInsertMode_; }
    void SetAllowInsertMode(bool value);
    [[nodiscard]] bool NoSizeChange() const { return NoSizeChange_; }
    void SetNoSizeChange(bool value);
    [[nodiscard]] bool ReadOnlyView() const { return ReadOnlyView_; }
    void SetReadOnlyView(bool value);
    [[nodiscard]] int BytesPerUnit() const { return BytesPerUnit_; }
    void SetBytesPerUnit(int value);
    [[nodiscard]] int BytesPerRow() const { return BytesPerRow_; }
    void SetBytesPerRow(int value);
    [[nodiscard]] bool UnicodeChars() const { return UnicodeChars_; }
    void SetUnicodeChars(bool value);
    [[nodiscard]] bool UnicodeBigEndian() const { return UnicodeBigEndian_; }
    void SetUnicodeBigEndian(bool value);
    [[nodiscard]] THexTranslationKind Translation() const { return Translation_.Kind(); }
    void SetTranslation(THexTranslationKind kind);
    [[nodiscard]] const THexTranslation& CurrentTranslation() const { return Translation_; }
    void SetCustomTranslationTables(const std::array<char16_t, 256>& toDisplay,
                                    const std::array<char16_t, 256>& toData);
    [[nodiscard]] bool SwapNibbles() const { return SwapNibbles_; }
    void SetSwapNibbles(bool value);
    [[nodiscard]] bool FindProgress() const { return FindProgress_; }
    void SetFindProgress(bool value) { FindProgress_ = value; }
    [[nodiscard]] bool ClipboardAsHexText() const { return ClipboardAsHexText_; }
    void SetClipboardAsHexText(bool value) { ClipboardAsHexText_ = value; }
    // Number of data rows: ceil(DataLength / BytesPerRow), one more for the end cell in insert mode
    // when the length fills the last row exactly, and at least one.
    [[nodiscard]] int DataRowCount() const;

    // --- Caret and selection ---
    [[nodiscard]] int CaretPosition() const;
    // The caret cell as it stands; Position may be DataLength (the end cell) in insert mode.
    [[nodiscard]] const THexCaret& Caret() const { return Caret_; }
    // Moves the caret to a cell, cut to the cells that exist; the selection is left alone.
    void SetCaret(const THexCaret& caret);
    void MoveCaretTo(int position);
    void ExtendSelectionTo(int position);
    void SelectRange(int a, int b);
    void ClearSelection(bool repaint = true);
    [[nodiscard]] const THexSelection& Selection() const { return Selection_; }
    [[nodiscard]] int SelectionAnchor() const { return Selection_.Anchor; }
    [[nodiscard]] int SelectionLow() const { return Selection_.Low; }
    [[nodiscard]] int SelectionHigh() const { return Selection_.High; }
    [[nodiscard]] int SelectionStart() const;
    [[nodiscard]] int SelectionEnd() const;
    [[nodiscard]] int SelectionLength() const;
    [[nodiscard]] bool SelectionAvailable() const;
    [[nodiscard]] bool IsSelected(int position) const;
    void SelectAll();
    int GotoOffset(int offset, int origin);

    // --- Bookmarks ---
    [[nodiscard]] const THexBookmark& Bookmark(int index) const;
    [[nodiscard]] const std::array<THexBookmark, HexBookmarkCount>& Bookmarks() const { return Bookmarks_; }
    // Sets bookmark `index` at (position, field), or removes it when it already stands exactly there.
    void ToggleBookmark(int index, int position, bool inCharField);
    // Moves the caret to bookmark `index`; a bookmark beyond the data is removed instead.
    void GotoBookmark(int index);

    // --- Offset text ---
    [[nodiscard]] std::string OffsetText(int position);
    // The same, telling the handler that the gutter is being measured.
    [[nodiscard]] std::string MeasureOffsetText(int position);
    [[nodiscard]] bool MeasuringOffset() const { return MeasuringOffset_; }
    // The text used when no OnGetOffsetText handler decides; the widget installs its OffsetFormat here.
    // Without one, positions are written as "0x" and upper-case hex digits as wide as the largest offset.
    void SetOffsetFormatter(std::function<std::string(int position)> formatter);

    // --- Search ---
    // The pattern for a text or hex search; also rebuilds the compare tables FindBytes uses.
    [[nodiscard]] std::u16string BuildSearchPattern(std::u16string_view text, bool ignoreCase,
                                                    bool convertText);
    [[nodiscard]] int FindBytes(const char16_t* pattern, int count, bool ignoreCase, int lastPosition,
                                int startPosition);

    // --- Notifications ---
    THexNotifyEvent OnChange;
    THexNotifyEvent OnSelectionChanged;
    THexNotifyEvent OnBookmarkChanged;
    THexGetOffsetTextEvent OnGetOffsetText;
    THexProgressEvent OnProgress;
    // How the owner posts the selection-changed message to itself; without it nothing is delivered.
    void SetPostHandler(std::function<void()> post) { Post_ = std::move(post); }
    // The posted message arrived: calls OnSelectionChanged once for the whole burst.
    void DeliverSelectionChanged();
    [[nodiscard]] int SelectionChangePending() const { return SelectionChangePending_; }
    // Calls OnChange, then queues the selection-changed notification.
    void Changed();
    void AddListener(THexModelListener* listener);
    void RemoveListener(THexModelListener* listener);

protected:
    // For derived classes: sets the flag and tells the views.
    void SetModifiedFlag(bool value);

private:
    friend class THexUndoStorage;

    void CheckChangeAllowed(THexUndoKind kind, int count2, int count) const;
    void Record(THexUndoKind kind, int position, std::string_view description, int count2, int count);
    void QueueSelectionChanged();
    void RebuildCompareTables();
    void PlaceCaret(const THexCaret& caret);
    void StoreSelection(const THexSelection& selection);
    [[nodiscard]] THexCaret ClampedCaret(THexCaret caret) const;
    [[nodiscard]] int LastCaretPosition() const;
    void EffectiveInsertModeMayHaveChanged(bool wasInsertMode);
    void CaretAfterRemoval(int position);

    // Data primitives shared by the operations and by undo and redo: they keep marks, bookmarks and
    // views in step, and record nothing.
    void RawWrite(int position, const uint8_t* source, int count);
    void RawInsert(int position, const uint8_t* source, int count);
    void RawRemove(int position, int count);
    void RawResize(int newLength);
    void ClearMarks();
    void SetMark(int position, bool marked);
    void DropMarksFrom(int position);
    void ShiftBookmarks(int position, int delta);
    void DropBookmarksBeyondData();

    template <typename F>
    void Notify(F&& call) {
        for (THexModelListener* listener : Listeners_)
            call(*listener);
    }

    THexMemoryStream Data_;
    std::string DocumentName_ = "---";
    bool DocumentReadOnly_ = true;
    bool DataModified_ = false;
    THexChangeMarks Marks_;
    uint8_t GrowthFillByte_ = 0;
    THexCaret Caret_;
    THexSelection Selection_;
    bool RequestedInsertMode_ = false;
    bool AllowInsertMode_ = true;
    bool NoSizeChange_ = false;
    bool FixedLengthLifted_ = false;
    bool ReadOnlyView_ = false;
    int MaxUndo_ = 1048576;
    int BytesPerUnit_ = 1;
    int BytesPerRow_ = 16;
    bool UnicodeChars_ = false;
    bool UnicodeBigEndian_ = false;
    THexTranslation Translation_;
    std::array<char16_t, 256> CustomToDisplay_{};
    std::array<char16_t, 256> CustomToData_{};
    bool SwapNibbles_ = false;
    bool FindProgress_ = false;
    bool ClipboardAsHexText_ = false;
    std::array<THexBookmark, HexBookmarkCount> Bookmarks_{};
    int SelectionChangePending_ = 0;
    std::function<void()> Post_;
    std::function<std::string(int)> OffsetFormatter_;
    bool InOffsetHandler_ = false;
    bool MeasuringOffset_ = false;
    std::array<uint16_t, 256> ExactTable_{};
    std::array<uint16_t, 256> FoldedTable_{};
    std::vector<THexModelListener*> Listeners_;
    std::unique_ptr<THexUndoStorage> Undo_;
};
