#include "THexEditorCore.h"

#include "EHexEditor.h"
#include "HexConversions.h"
#include "ScopeGuard.h"
#include "THexUndoStorage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>

using hexdetail::FormatMessage;

namespace {

// Bytes to be inserted may come from the data itself (duplicating a range); growing the block would
// move them, so such a source is copied first.
const uint8_t* StableSource(const void* source, int count, const THexMemoryStream& data,
                            std::vector<uint8_t>& copy) {
    const auto* bytes = static_cast<const uint8_t*>(source);
    const std::less<const uint8_t*> before;
    if (bytes != nullptr && count > 0 && !before(bytes, data.Data()) &&
        before(bytes, data.Data() + data.Size())) {
        copy.assign(bytes, bytes + count);
        return copy.data();
    }
    return bytes;
}

void CheckNewLength(int64_t length) {
    if (length < 0 || length > std::numeric_limits<int>::max())
        throw EHexEditor(hexdetail::sOutOfBounds);
}

} // namespace

THexEditorCore::THexEditorCore() : Undo_(std::make_unique<THexUndoStorage>(*this)) {
    for (int c = 0; c < 256; ++c) {
        CustomToDisplay_[c] = static_cast<char16_t>(c);
        CustomToData_[c] = static_cast<char16_t>(c);
    }
    RebuildCompareTables();
}

THexEditorCore::~THexEditorCore() = default;

// --- Notifications ---

void THexEditorCore::Changed() {
    if (OnChange)
        OnChange(*this);
    QueueSelectionChanged();
}

void THexEditorCore::QueueSelectionChanged() {
    if (!Post_)
        return;
    if (SelectionChangePending_++ == 0)
        Post_();
}

void THexEditorCore::DeliverSelectionChanged() {
    const TScopeGuard reset([this] { SelectionChangePending_ = 0; });
    if (SelectionChangePending_ != 0 && OnSelectionChanged)
        OnSelectionChanged(*this);
}

void THexEditorCore::AddListener(THexModelListener* listener) {
    if (listener && std::find(Listeners_.begin(), Listeners_.end(), listener) == Listeners_.end())
        Listeners_.push_back(listener);
}

void THexEditorCore::RemoveListener(THexModelListener* listener) {
    Listeners_.erase(std::remove(Listeners_.begin(), Listeners_.end(), listener), Listeners_.end());
}

void THexEditorCore::Refresh() {
    Notify([](THexModelListener& l) { l.RepaintRequested(); });
}

void THexEditorCore::SetModifiedFlag(bool value) {
    if (DataModified_ == value)
        return;
    DataModified_ = value;
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

// --- Data primitives ---

void THexEditorCore::RawWrite(int position, const uint8_t* source, int count) {
    uint8_t* at = Data_.CheckedAt(position, count);
    if (count == 0)
        return;
    if (source == nullptr)
        throw EHexEditor(hexdetail::sOutOfBounds);
    std::memmove(at, source, static_cast<size_t>(count));
    Notify([&](THexModelListener& l) { l.BytesChanged(position, count); });
}

void THexEditorCore::RawInsert(int position, const uint8_t* source, int count) {
    Data_.Insert(position, source, count);
    if (count == 0)
        return;
    DropMarksFrom(position);
    ShiftBookmarks(position, count);
    Notify([&](THexModelListener& l) { l.BytesInserted(position, count); });
}

void THexEditorCore::RawRemove(int position, int count) {
    Data_.Remove(position, count);
    if (count == 0)
        return;
    DropMarksFrom(position);
    ShiftBookmarks(position + count, -count);
    Notify([&](THexModelListener& l) { l.BytesRemoved(position, count); });
}

void THexEditorCore::RawResize(int newLength) {
    const int oldLength = DataLength();
    if (newLength == oldLength)
        return;
    DropMarksFrom(newLength);
    Data_.SetSize(newLength, GrowthFillByte_);
    if (newLength < oldLength) {
        DropBookmarksBeyondData();
        Notify([&](THexModelListener& l) { l.BytesRemoved(newLength, oldLength - newLength); });
    } else {
        Notify([&](THexModelListener& l) { l.BytesInserted(oldLength, newLength - oldLength); });
    }
}

void THexEditorCore::ClearMarks() {
    if (Marks_.Empty())
        return;
    Marks_.Clear();
    Notify([](THexModelListener& l) { l.ChangeMarksChanged(0, -1); });
}

void THexEditorCore::SetMark(int position, bool marked) {
    if (Marks_.IsSet(position) == marked)
        return;
    Marks_.Set(position, marked);
    Notify([&](THexModelListener& l) { l.ChangeMarksChanged(position, 1); });
}

void THexEditorCore::DropMarksFrom(int position) {
    Marks_.DropFrom(position);
    Notify([&](THexModelListener& l) { l.ChangeMarksChanged(std::max(position, 0), -1); });
}

// Bookmarks at `from` or later move by delta (inserting at from, or removing the bytes just before it).
void THexEditorCore::ShiftBookmarks(int from, int delta) {
    bool moved = false;
    for (THexBookmark& mark : Bookmarks_) {
        if (mark.Position >= from && mark.Position != -1) {
            mark.Position += delta;
            moved = true;
        }
    }
    if (moved) {
        Notify([](THexModelListener& l) { l.BookmarksChanged(); });
        if (OnBookmarkChanged)
            OnBookmarkChanged(*this);
    }
    DropBookmarksBeyondData();
}

void THexEditorCore::DropBookmarksBeyondData() {
    bool dropped = false;
    const int length = DataLength();
    for (THexBookmark& mark : Bookmarks_) {
        if (mark.Position != -1 && (mark.Position > length || (mark.Position == length && !InsertMode()))) {
            mark = {};
            dropped = true;
        }
    }
    if (dropped) {
        Notify([](THexModelListener& l) { l.BookmarksChanged(); });
        if (OnBookmarkChanged)
            OnBookmarkChanged(*this);
    }
}

// --- Length and raw access ---

uint8_t THexEditorCore::GetByte(int position) const {
    return *Data_.CheckedAt(position, 1);
}

void THexEditorCore::SetByte(int position, uint8_t value) {
    *Data_.CheckedAt(position, 1) = value;
    Notify([&](THexModelListener& l) { l.BytesChanged(position, 1); });
    Changed();
}

void THexEditorCore::ReadRange(void* dest, int position, int count) const {
    const uint8_t* at = Data_.CheckedAt(position, count);
    if (count == 0)
        return;
    if (dest == nullptr)
        throw EHexEditor(hexdetail::sOutOfBounds);
    std::memcpy(dest, at, static_cast<size_t>(count));
}

void THexEditorCore::WriteRange(const void* source, int position, int count) {
    RawWrite(position, static_cast<const uint8_t*>(source), count);
    Changed();
}

void THexEditorCore::SetDataLength(int newLength) {
    const int oldLength = DataLength();
    if (newLength == oldLength)
        return;
    CheckNewLength(newLength);
    const int caret = CaretPosition();
    if (newLength != 0 && oldLength != 0 && NoSizeChange_)
        throw EHexEditor(hexdetail::sFixedFileSize);
    Data_.Reserve(newLength);

    const TScopeGuard lift([this, saved = FixedLengthLifted_] { FixedLengthLifted_ = saved; });
    FixedLengthLifted_ = true;

    if (newLength < oldLength)
        Record(THexUndoKind::RemoveData, newLength, {}, 0, oldLength - newLength);
    else
        Record(THexUndoKind::AppendBuffer, oldLength, {}, 0, newLength - oldLength);
    RawResize(newLength);
    SetModifiedFlag(true);
    Notify([](THexModelListener& l) { l.ModeChanged(); });

    // The caret must stay on a cell that exists; a selection reaching past the end goes too.
    if (caret > LastCaretPosition() || Caret_.Position > LastCaretPosition()) {
        ClearSelection();
        PlaceCaret(ClampedCaret({newLength == 0 ? 0 : LastCaretPosition(), Caret_.InCharField, false}));
    } else if (Selection_.High >= newLength) {
        ClearSelection();
    }
}

// --- Changes with history ---

void THexEditorCore::CheckChangeAllowed(THexUndoKind kind, int count2, int count) const {
    bool allowed = true;
    if (DataLength() == 0) {
        allowed = kind == THexUndoKind::InsertBuffer || kind == THexUndoKind::AppendBuffer ||
                  kind == THexUndoKind::AllDataSaved ||
                  (kind == THexUndoKind::MultipleModification && Undo_->EntryCount() >= count);
    }
    if (allowed && NoSizeChange_ && !FixedLengthLifted_) {
        switch (kind) {
        case THexUndoKind::RemoveData:
        case THexUndoKind::InsertBuffer:
        case THexUndoKind::AppendBuffer:
        case THexUndoKind::InsertNibble:
        case THexUndoKind::DeleteNibble:
            allowed = false;
            break;
        case THexUndoKind::Replace:
            allowed = count == count2;
            break;
        default:
            break;
        }
    }
    if (!allowed)
        throw EHexEditor(hexdetail::sCannotUpdateUndo);
}

void THexEditorCore::Record(THexUndoKind kind, int position, std::string_view description, int count2,
                            int count) {
    CheckChangeAllowed(kind, count2, count);
    Undo_->RecordChange(kind, position, description, count2, count);
}

void THexEditorCore::ChangeByte(uint8_t oldValue, uint8_t newValue, int position) {
    if (oldValue == newValue)
        return;
    Record(THexUndoKind::ChangeBytes, position, {}, 0, 1);
    RawWrite(position, &newValue, 1);
    if (!InsertMode())
        SetMark(position, true);
    SetModifiedFlag(true);
    Changed();
}

void THexEditorCore::ChangeWord(uint16_t oldValue, uint16_t newValue, int position) {
    if (oldValue == newValue)
        return;
    Record(THexUndoKind::ChangeBytes, position, {}, 0, 2);
    const uint8_t bytes[2] = {static_cast<uint8_t>(newValue & 0xFF), static_cast<uint8_t>(newValue >> 8)};
    RawWrite(position, bytes, 2);
    if (!InsertMode()) {
        SetMark(position, (oldValue & 0xFF) != (newValue & 0xFF));
        SetMark(position + 1, (oldValue >> 8) != (newValue >> 8));
    }
    SetModifiedFlag(true);
    Changed();
}

void THexEditorCore::InsertBytes(const void* source, int count, int position, bool moveCaret,
                                 std::string_view description) {
    if (count < 0 || position < 0 || position > DataLength() || (count > 0 && source == nullptr))
        throw EHexEditor(hexdetail::sOutOfBounds);
    if (count == 0)
        return;
    CheckNewLength(static_cast<int64_t>(DataLength()) + count);
    std::vector<uint8_t> copy;
    const uint8_t* bytes = StableSource(source, count, Data_, copy);
    Data_.Reserve(DataLength() + count);
    Record(THexUndoKind::InsertBuffer, position, description, 0, count);
    RawInsert(position, bytes, count);
    SetModifiedFlag(true);
    SelectRange(position, position + count - 1);
    if (moveCaret)
        PlaceCaret({position + count - 1, Caret_.InCharField, false});
    Changed();
}

void THexEditorCore::AppendBytes(const void* source, int count, bool moveCaret,
                                 std::string_view description) {
    if (count < 0)
        throw EHexEditor(hexdetail::sOutOfBounds);
    if (source == nullptr || count == 0)
        return;
    const int oldLength = DataLength();
    CheckNewLength(static_cast<int64_t>(oldLength) + count);
    std::vector<uint8_t> copy;
    const uint8_t* bytes = StableSource(source, count, Data_, copy);
    Data_.Reserve(oldLength + count);
    Record(THexUndoKind::AppendBuffer, oldLength, description, 0, count);
    RawInsert(oldLength, bytes, count);
    SetModifiedFlag(true);
    SelectRange(oldLength, oldLength + count - 1);
    if (moveCaret)
        PlaceCaret({oldLength, Caret_.InCharField, false});
    Changed();
}

void THexEditorCore::ReplaceSelectionWith(const void* source, int count, bool moveCaret,
                                          std::string_view description) {
    if (count < 0 || (count > 0 && source == nullptr))
        throw EHexEditor(hexdetail::sOutOfBounds);
    if (!SelectionAvailable()) {
        // Inserting at the caret cell itself, so that the end cell of insert mode appends.
        InsertBytes(source, count, std::clamp(Caret_.Position, 0, DataLength()), moveCaret, description);
        return;
    }
    const int low = Selection_.Low;
    int oldCount = SelectionLength();
    if (NoSizeChange_ && count != oldCount) {
        if (count > oldCount) {
            count = oldCount;
        } else {
            if (count == 0)
                return;
            oldCount = count;
            StoreSelection({low, low, low + count - 1});
        }
    }
    CheckChangeAllowed(THexUndoKind::Replace, oldCount, count);
    const int64_t newLength = static_cast<int64_t>(DataLength()) - oldCount + count;
    CheckNewLength(newLength);
    std::vector<uint8_t> copy;
    const uint8_t* bytes = StableSource(source, count, Data_, copy);
    Data_.Reserve(static_cast<int>(newLength));
    Undo_->RecordChange(THexUndoKind::Replace, low, description, oldCount, count);
    if (oldCount == count) {
        RawWrite(low, bytes, count);
        DropMarksFrom(low);
    } else {
        RawRemove(low, oldCount);
        RawInsert(low, bytes, count);
    }
    SetModifiedFlag(true);
    if (moveCaret && count > 0) {
        SelectRange(low, low + count - 1);
        PlaceCaret({low + count - 1, Caret_.InCharField, false});
    } else {
        ClearSelection();
        PlaceCaret(ClampedCaret(Caret_));
    }
    Changed();
}

void THexEditorCore::OverwriteRange(int position, int count, const std::function<void(uint8_t* range)>& make,
                                    std::string_view description) {
    if (count < 0 || !make)
        throw EHexEditor(hexdetail::sOutOfBounds);
    uint8_t* at = Data_.CheckedAt(position, count);
    if (count == 0)
        return;
    CheckChangeAllowed(THexUndoKind::Replace, count, count);
    Record(THexUndoKind::Replace, position, description, count, count);
    make(at);
    Notify([&](THexModelListener& l) { l.BytesChanged(position, count); });
    SetModifiedFlag(true);
    Changed();
}

void THexEditorCore::DeleteSelectedBytes(std::string_view description) {
    if (SelectionAvailable())
        DeleteBytes(Selection_.Low, SelectionLength(), description);
    else
        DeleteBytes(CaretPosition(), 1, description);
}

void THexEditorCore::DeleteBytes(int position, int count, std::string_view description) {
    CheckChangeAllowed(THexUndoKind::RemoveData, 0, count);
    (void)Data_.CheckedAt(position, count);
    if (count == 0)
        return;
    Undo_->RecordChange(THexUndoKind::RemoveData, position, description, 0, count);
    RawRemove(position, count);
    SetModifiedFlag(true);
    ClearSelection();
    CaretAfterRemoval(position);
    Changed();
}

void THexEditorCore::CaretAfterRemoval(int position) {
    const int length = DataLength();
    THexCaret caret{0, Caret_.InCharField, false};
    if (length > 0)
        caret.Position = position < length ? position : LastCaretPosition();
    PlaceCaret(caret);
}

void THexEditorCore::RecordCursorMovement(int position, int count) {
    if (position < 0 || count < 0 || static_cast<int64_t>(position) + count > DataLength())
        throw EHexEditor(hexdetail::sOutOfBounds);
    Record(THexUndoKind::CursorMovement, position, {}, 0, count);
}

void THexEditorCore::BeginChangeGroup() {
    Undo_->BeginGroup();
}

void THexEditorCore::EndChangeGroup(std::string_view description) {
    Undo_->EndGroup(description);
}

// --- Undo history ---

bool THexEditorCore::UndoAvailable() const {
    return Undo_->UndoAvailable();
}
bool THexEditorCore::RedoAvailable() const {
    return Undo_->RedoAvailable();
}
void THexEditorCore::UndoLast() {
    Undo_->UndoLast();
}
void THexEditorCore::RedoLast() {
    Undo_->RedoLast();
}
void THexEditorCore::LockHistory() {
    Undo_->LockHistory();
}
void THexEditorCore::UnlockHistory() {
    Undo_->UnlockHistory();
}
void THexEditorCore::ResetHistory(bool clearRedo) {
    Undo_->ResetHistory(clearRedo);
}

// --- Modified flag and document ---

bool THexEditorCore::RecordBulkWrite(int position, int count, std::string_view description) {
    CheckChangeAllowed(THexUndoKind::Replace, count, count);
    (void)Data_.CheckedAt(position, count);
    if (MaxUndo_ > 0 && count > MaxUndo_) {
        Undo_->ResetHistory(true);
        return false;
    }
    try {
        Undo_->RecordChange(THexUndoKind::Replace, position, description, count, count);
    } catch (const std::bad_alloc&) {
        Undo_->ResetHistory(true);
        return false;
    }
    return Undo_->UpdateLock() == 0;
}

void THexEditorCore::DiscardNewestEntry() {
    Undo_->DiscardNewest();
}

void THexEditorCore::MarkUnmodified() {
    ClearMarks();
    Undo_->MarkStatesModified();
    SetModifiedFlag(false);
    Refresh();
}

void THexEditorCore::SetDataModified(bool value) {
    if (!value) {
        ClearMarks();
        Undo_->ResetHistory(true);
    }
    SetModifiedFlag(value);
    Refresh();
}

bool THexEditorCore::CanSave() const {
    if (!DataModified_)
        return false;
    if (DataLength() >= 1)
        return true;
    std::error_code error;
    return std::filesystem::exists(DocumentName_, error);
}

void THexEditorCore::ResetToEmpty(std::string_view name) {
    const int oldLength = DataLength();
    Data_.Clear();
    if (oldLength > 0)
        Notify([&](THexModelListener& l) { l.BytesRemoved(0, oldLength); });
    Undo_->ResetHistory(true);
    DocumentName_ = name.empty() ? std::string("Untitled") : std::string(name);
    ClearSelection();
    ClearMarks();
    Bookmarks_ = {};
    Notify([](THexModelListener& l) { l.BookmarksChanged(); });
    SetModifiedFlag(false);
    DocumentReadOnly_ = true;
    PlaceCaret({0, Caret_.InCharField, false});
    Notify([](THexModelListener& l) { l.ModeChanged(); });
    Changed();
}

void THexEditorCore::WindowCreated() {
    if (DocumentName_ == "---")
        ResetToEmpty("Untitled");
}

// --- Modes ---

bool THexEditorCore::InsertMode() const {
    return RequestedInsertMode_ && AllowInsertMode_ && !ReadOnlyView_ && !NoSizeChange_;
}

void THexEditorCore::EffectiveInsertModeMayHaveChanged(bool wasInsertMode) {
    if (wasInsertMode != InsertMode()) {
        ClearMarks();
        if (!InsertMode() && DataLength() > 0 && Caret_.Position >= DataLength())
            PlaceCaret({DataLength() - 1, Caret_.InCharField, false});
        DropBookmarksBeyondData();
    }
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetInsertMode(bool value) {
    if (value == InsertMode() || !AllowInsertMode_ || ReadOnlyView_ || NoSizeChange_)
        return;
    const bool was = InsertMode();
    RequestedInsertMode_ = value;
    EffectiveInsertModeMayHaveChanged(was);
}

void THexEditorCore::SetAllowInsertMode(bool value) {
    const bool was = InsertMode();
    AllowInsertMode_ = value;
    if (!value)
        RequestedInsertMode_ = false;
    EffectiveInsertModeMayHaveChanged(was);
}

void THexEditorCore::SetNoSizeChange(bool value) {
    const bool was = InsertMode();
    NoSizeChange_ = value;
    if (value)
        RequestedInsertMode_ = false;
    EffectiveInsertModeMayHaveChanged(was);
}

void THexEditorCore::SetReadOnlyView(bool value) {
    const bool was = InsertMode();
    ReadOnlyView_ = value;
    EffectiveInsertModeMayHaveChanged(was);
}

void THexEditorCore::SetBytesPerUnit(int value) {
    if (value != 1 && value != 2 && value != 4 && value != 8)
        throw EHexEditor(FormatMessage(hexdetail::sInvalidBytesPerUnit, value));
    if (UnicodeChars_ && value != 2)
        throw EHexEditor(hexdetail::sUnicodeBytesPerUnit);
    BytesPerUnit_ = value;
    if (SelectionLength() % value != 0)
        ClearSelection();
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetBytesPerRow(int value) {
    if (value < 1 || value > 256 || (UnicodeChars_ && value % 2 != 0))
        throw EHexEditor(hexdetail::sInvalidBytesPerLine);
    BytesPerRow_ = value;
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetUnicodeChars(bool value) {
    if (value == UnicodeChars_)
        return;
    if (value) {
        if (BytesPerRow_ % 2 != 0)
            throw EHexEditor(hexdetail::sInvalidBytesPerLine);
        if (DataLength() % 2 != 0)
            throw EHexEditor(hexdetail::sUnicodeOddSize);
        SetTranslation(THexTranslationKind::tkAsIs);
        UnicodeChars_ = true;
        BytesPerUnit_ = 2;
    } else {
        UnicodeChars_ = false;
        BytesPerUnit_ = 1;
    }
    if (SelectionLength() % BytesPerUnit_ != 0)
        ClearSelection();
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetUnicodeBigEndian(bool value) {
    UnicodeBigEndian_ = value;
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetTranslation(THexTranslationKind kind) {
    if (UnicodeChars_ && kind != THexTranslationKind::tkAsIs)
        throw EHexEditor(hexdetail::sTranslationInUnicode);
    THexTranslation translation(kind);
    if (kind == THexTranslationKind::tkCustom)
        translation.SetCustomTables(CustomToDisplay_, CustomToData_);
    Translation_ = translation;
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexEditorCore::SetCustomTranslationTables(const std::array<char16_t, 256>& toDisplay,
                                                const std::array<char16_t, 256>& toData) {
    CustomToDisplay_ = toDisplay;
    CustomToData_ = toData;
    if (Translation() == THexTranslationKind::tkCustom)
        SetTranslation(THexTranslationKind::tkCustom);
}

void THexEditorCore::SetSwapNibbles(bool value) {
    SwapNibbles_ = value;
    Notify([](THexModelListener& l) { l.ModeChanged(); });
}

int THexEditorCore::DataRowCount() const {
    const int length = DataLength();
    int rows = length / BytesPerRow_ + (length % BytesPerRow_ != 0 ? 1 : 0);
    if (InsertMode() && length > 0 && length % BytesPerRow_ == 0)
        ++rows;
    return std::max(rows, 1);
}

// --- Offset text ---

std::string THexEditorCore::OffsetText(int position) {
    if (OnGetOffsetText && !InOffsetHandler_) {
        const TScopeGuard guard([this] { InOffsetHandler_ = MeasuringOffset_ = false; });
        InOffsetHandler_ = true;
        std::string text;
        OnGetOffsetText(*this, position, text);
        return text;
    }
    if (OffsetFormatter_)
        return OffsetFormatter_(position);
    const auto largest = static_cast<uint32_t>((DataRowCount() - 1) * static_cast<int64_t>(BytesPerRow_));
    const int width = static_cast<int>(FormatDigits(largest, 16, 1).size());
    return "0x" + FormatDigits(static_cast<uint32_t>(std::max(position, 0)), 16, width);
}

std::string THexEditorCore::MeasureOffsetText(int position) {
    if (OnGetOffsetText && !InOffsetHandler_)
        MeasuringOffset_ = true;
    return OffsetText(position);
}

void THexEditorCore::SetOffsetFormatter(std::function<std::string(int)> formatter) {
    OffsetFormatter_ = std::move(formatter);
}
