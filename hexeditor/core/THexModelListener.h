#pragma once

#include "THexTypes.h"

// What a view of the editor's model hears about, so that it repaints only what changed. Every call
// arrives synchronously, after the model has changed. Positions are byte indexes.
class THexModelListener {
public:
    virtual ~THexModelListener() = default;

    // Values of `count` bytes from `position` changed; the length did not.
    virtual void BytesChanged(int /*position*/, int /*count*/) {}
    // `count` bytes were inserted at `position`; everything after moved up.
    virtual void BytesInserted(int /*position*/, int /*count*/) {}
    // `count` bytes were removed at `position`; everything after moved down.
    virtual void BytesRemoved(int /*position*/, int /*count*/) {}
    // Change marks from `position` changed (count -1: every mark from there on).
    virtual void ChangeMarksChanged(int /*position*/, int /*count*/) {}
    virtual void CaretMoved(const THexCaret& /*from*/, const THexCaret& /*to*/) {}
    virtual void SelectionMoved(const THexSelection& /*from*/, const THexSelection& /*to*/) {}
    // Insert mode, read-only view, unicode mode, bytes per unit or per row, translation, modified flag:
    // anything that may change the row count or the look of every cell.
    virtual void ModeChanged() {}
    virtual void BookmarksChanged() {}
    // The owner asked for a repaint now (Refresh).
    virtual void RepaintRequested() {}
};
