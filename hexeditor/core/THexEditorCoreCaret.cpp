// Caret, selection and bookmarks of the editor's model.
#include "EHexEditor.h"
#include "THexEditorCore.h"

#include <algorithm>

int THexEditorCore::LastCaretPosition() const {
    return InsertMode() ? DataLength() : std::max(0, DataLength() - 1);
}

THexCaret THexEditorCore::ClampedCaret(THexCaret caret) const {
    caret.Position = std::clamp(caret.Position, 0, LastCaretPosition());
    if (caret.InCharField || caret.Position >= DataLength())
        caret.LowNibble = false;
    return caret;
}

void THexEditorCore::PlaceCaret(const THexCaret& caret) {
    if (caret == Caret_)
        return;
    const THexCaret old = Caret_;
    Caret_ = caret;
    Notify([&](THexModelListener& l) { l.CaretMoved(old, caret); });
    QueueSelectionChanged();
}

void THexEditorCore::StoreSelection(const THexSelection& selection) {
    if (selection == Selection_)
        return;
    const THexSelection old = Selection_;
    Selection_ = selection;
    Notify([&](THexModelListener& l) { l.SelectionMoved(old, selection); });
    QueueSelectionChanged();
}

int THexEditorCore::CaretPosition() const {
    return std::clamp(Caret_.Position, 0, std::max(0, DataLength() - 1));
}

void THexEditorCore::SetCaret(const THexCaret& caret) {
    PlaceCaret(ClampedCaret(caret));
}

void THexEditorCore::MoveCaretTo(int position) {
    if (position < 0 || position >= DataLength())
        throw EHexEditor(hexdetail::sInvalidSelectionStart);
    ClearSelection();
    PlaceCaret({position, Caret_.InCharField, false});
}

void THexEditorCore::ExtendSelectionTo(int position) {
    if (position < -1 || position >= DataLength())
        throw EHexEditor(hexdetail::sInvalidSelectionEnd);
    ClearSelection();
    if (position >= 0)
        SelectRange(CaretPosition(), position);
}

void THexEditorCore::SelectRange(int a, int b) {
    const int length = DataLength();
    if (length == 0) {
        ClearSelection();
        return;
    }
    a = std::clamp(a, 0, length - 1);
    b = std::clamp(b, 0, length - 1);
    const int unit = BytesPerUnit_;
    const int low = std::min(a, b) / unit * unit;
    const int high = std::min(std::max(a, b) / unit * unit + unit - 1, length - 1);
    StoreSelection({a / unit * unit, low, high});
    Notify([](THexModelListener& l) { l.RepaintRequested(); });
}

void THexEditorCore::ClearSelection(bool repaint) {
    StoreSelection({});
    if (repaint)
        Notify([](THexModelListener& l) { l.RepaintRequested(); });
}

int THexEditorCore::SelectionStart() const {
    return Selection_.Empty() ? CaretPosition() : Selection_.Anchor;
}

int THexEditorCore::SelectionEnd() const {
    if (Selection_.Empty())
        return CaretPosition();
    return Selection_.Anchor == Selection_.High ? Selection_.Low : Selection_.High;
}

int THexEditorCore::SelectionLength() const {
    return Selection_.Empty() ? 0 : Selection_.High - Selection_.Low + 1;
}

bool THexEditorCore::SelectionAvailable() const {
    return DataLength() >= 1 && SelectionLength() >= 1;
}

bool THexEditorCore::IsSelected(int position) const {
    return !Selection_.Empty() && position >= Selection_.Low && position <= Selection_.High;
}

void THexEditorCore::SelectAll() {
    if (DataLength() == 0)
        return;
    PlaceCaret({LastCaretPosition(), Caret_.InCharField, false});
    SelectRange(0, DataLength() - 1);
}

int THexEditorCore::GotoOffset(int offset, int origin) {
    const int length = DataLength();
    if (length == 0)
        return -1;
    int64_t base = CaretPosition();
    if (origin == 0)
        base = 0;
    else if (origin == 2)
        base = length - 1;
    const auto target = static_cast<int>(std::clamp<int64_t>(base + offset, 0, length - 1));
    MoveCaretTo(target);
    return target;
}

// --- Bookmarks ---

const THexBookmark& THexEditorCore::Bookmark(int index) const {
    if (index < 0 || index >= HexBookmarkCount)
        throw EHexEditor(hexdetail::sInvalidBookmark);
    return Bookmarks_[static_cast<size_t>(index)];
}

void THexEditorCore::ToggleBookmark(int index, int position, bool inCharField) {
    const THexBookmark wanted{position, inCharField};
    if (Bookmark(index) != wanted && (position < 0 || position > LastCaretPosition()))
        throw EHexEditor(hexdetail::sOutOfBounds);
    THexBookmark& mark = Bookmarks_[static_cast<size_t>(index)];
    mark = mark == wanted ? THexBookmark{} : wanted;
    Notify([](THexModelListener& l) { l.BookmarksChanged(); });
    if (OnBookmarkChanged)
        OnBookmarkChanged(*this);
}

void THexEditorCore::GotoBookmark(int index) {
    const THexBookmark mark = Bookmark(index);
    if (mark.Position == -1)
        return;
    ClearSelection();
    if (mark.Position > LastCaretPosition() || (mark.Position == DataLength() && !InsertMode())) {
        Bookmarks_[static_cast<size_t>(index)] = {};
        Notify([](THexModelListener& l) { l.BookmarksChanged(); });
        if (OnBookmarkChanged)
            OnBookmarkChanged(*this);
        return;
    }
    PlaceCaret({mark.Position, mark.InCharField, false});
}
