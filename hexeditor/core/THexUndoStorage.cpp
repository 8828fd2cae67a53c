#include "THexUndoStorage.h"

#include "EHexEditor.h"
#include "THexEditorCore.h"

#include <algorithm>
#include <cstring>

namespace {

// Entry layout: Size, Flags, CaretPosition, Position, Count, Count2 (int32 each), Translation and
// BytesPerUnit (one byte each), the kept data (at least one byte), the description (text, then its
// length as int32) when flagged, the selection (Low, High, Anchor) when flagged, and Size again.
constexpr size_t HeaderSize = 6 * 4 + 2;
constexpr size_t MinEntrySize = HeaderSize + 1 + 4;

constexpr uint32_t fMark1 = 0x800;
constexpr uint32_t fMark2 = 0x1000;
constexpr uint32_t fModified = 0x2000;
constexpr uint32_t fLowNibble = 0x4000;
constexpr uint32_t fCharField = 0x8000;
constexpr uint32_t fSelection = 0x10000;
constexpr uint32_t fInsertMode = 0x20000;
constexpr uint32_t fUnicode = 0x40000;
constexpr uint32_t fBigEndian = 0x80000;
constexpr uint32_t fDescription = 0x100000;
constexpr uint32_t KindMask = 0x7FF;

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

int GetInt(const uint8_t* at) {
    return static_cast<int>(Get32(at));
}

void Set32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

int KindBit(uint32_t flags) {
    for (int k = 0; k <= 10; ++k)
        if (flags & (1u << k))
            return k;
    return -1;
}

bool Fits(int position, int count, int length) {
    return position >= 0 && count >= 0 && static_cast<int64_t>(position) + count <= length;
}

} // namespace

const char* DefaultUndoDescription(THexUndoKind kind) {
    static const char* const texts[] = {
        "Change byte(s)",  "Remove data",           "Insert buffer", "Replace",
        "Append buffer",   "Insert nibble",         "Delete nibble", "Convert",
        "Cursor movement", "Multiple modification", "All data saved"};
    const auto index = static_cast<size_t>(kind);
    return index < std::size(texts) ? texts[index] : "";
}

struct THexUndoStorage::TState {
    THexCaret Caret;
    bool Modified = false;
    bool InsertMode = false;
    bool Unicode = false;
    bool BigEndian = false;
    THexTranslationKind Translation = THexTranslationKind::tkAsIs;
    int BytesPerUnit = 1;
    THexSelection Selection;
};

struct THexUndoStorage::TEntry {
    size_t Start = 0;
    size_t Size = 0;
    uint32_t Flags = 0;
    THexUndoKind Kind = THexUndoKind::ChangeBytes;
    int Position = 0;
    int Count = 0;
    int Count2 = 0;
    TState State;
    const uint8_t* Data = nullptr;
    size_t DataSize = 0;
    std::string Description;
};

struct THexUndoStorage::TRedoImage {
    THexUndoKind Kind = THexUndoKind::ChangeBytes;
    int Position = 0;
    int Count = 0;
    int Count2 = 0;
    TState State;
    std::vector<uint8_t> Bytes;
    std::array<THexBookmark, HexBookmarkCount> Bookmarks{};
    bool Mark1 = false;
    bool Mark2 = false;
    // The undone entry as it stood in the stream, put back when redone.
    std::vector<uint8_t> Entry;
};

// What one undo took back: the images in the order they were undone (several for a group), the
// group's own entry, and the description the Redo item names.
struct THexUndoStorage::TRedoStep {
    std::vector<std::unique_ptr<TRedoImage>> Images;
    std::vector<uint8_t> GroupEntry;
    std::string Description;
    size_t Bytes = 0;
};

THexUndoStorage::THexUndoStorage(THexEditorCore& editor) : Editor_(editor) {}

THexUndoStorage::~THexUndoStorage() = default;

THexUndoStorage::TState THexUndoStorage::CaptureState() const {
    TState state;
    state.Caret = Editor_.Caret_;
    state.Modified = Editor_.DataModified_;
    state.InsertMode = Editor_.InsertMode();
    state.Unicode = Editor_.UnicodeChars_;
    state.BigEndian = Editor_.UnicodeBigEndian_;
    state.Translation = Editor_.Translation();
    state.BytesPerUnit = Editor_.BytesPerUnit_;
    state.Selection = Editor_.Selection_;
    return state;
}

void THexUndoStorage::RestoreState(const TState& state) {
    THexEditorCore& e = Editor_;
    const bool wasInsert = e.InsertMode();
    e.DataModified_ = state.Modified;
    e.RequestedInsertMode_ = state.InsertMode;
    // A kept mode that no longer fits the data (unicode with an odd length) is left as it is now.
    if (!state.Unicode || e.DataLength() % 2 == 0) {
        e.UnicodeChars_ = state.Unicode;
        e.UnicodeBigEndian_ = state.BigEndian;
    }
    if (!e.UnicodeChars_ && state.Translation != e.Translation())
        e.SetTranslation(state.Translation);
    if (state.BytesPerUnit == 1 || state.BytesPerUnit == 2 || state.BytesPerUnit == 4 ||
        state.BytesPerUnit == 8)
        e.BytesPerUnit_ = state.BytesPerUnit;
    THexCaret caret = state.Caret;
    caret.LowNibble = caret.LowNibble && e.DataLength() > 0;
    e.PlaceCaret(e.ClampedCaret(caret));
    const THexSelection& kept = state.Selection;
    if (kept.Anchor == -1 || e.DataLength() == 0) {
        e.ClearSelection(false);
    } else if (kept.High == -1) {
        e.ClearSelection(false);
        THexCaret at = e.Caret_;
        at.Position = std::clamp(kept.Low, 0, e.DataLength() - 1);
        at.LowNibble = false;
        e.PlaceCaret(at);
    } else {
        const int last = e.DataLength() - 1;
        e.StoreSelection({std::clamp(kept.Anchor, 0, last), std::clamp(kept.Low, 0, last),
                          std::clamp(kept.High, 0, last)});
    }
    if (wasInsert != e.InsertMode())
        e.Marks_.Clear();
    e.Notify([](THexModelListener& l) { l.ModeChanged(); });
}

void THexUndoStorage::RecordChange(THexUndoKind kind, int position, std::string_view description, int count2,
                                   int count) {
    if (Lock_ > 0)
        return;
    const THexEditorCore& e = Editor_;
    const TState state = CaptureState();
    uint32_t flags = 1u << static_cast<unsigned>(kind);
    int caretPosition = state.Caret.Position;
    THexSelection selection = state.Selection;

    // Everything that can fail (reading the data) happens before the stream changes. The bytes kept
    // from the data (megabytes for a fill) are copied once, straight into the stream.
    std::vector<uint8_t> entry;
    entry.resize(HeaderSize);
    const uint8_t* kept = nullptr;
    size_t keptSize = 0;
    switch (kind) {
    case THexUndoKind::ChangeBytes: {
        kept = e.Data_.CheckedAt(position, count);
        keptSize = static_cast<size_t>(count);
        if (e.Marks_.IsSet(position))
            flags |= fMark1;
        if (count == 2 && e.Marks_.IsSet(position + 1))
            flags |= fMark2;
        break;
    }
    case THexUndoKind::RemoveData:
    case THexUndoKind::Convert:
        kept = e.Data_.CheckedAt(position, count);
        keptSize = static_cast<size_t>(count);
        break;
    case THexUndoKind::Replace:
        kept = e.Data_.CheckedAt(position, count2);
        keptSize = static_cast<size_t>(count2);
        break;
    case THexUndoKind::InsertNibble:
    case THexUndoKind::DeleteNibble:
        entry.push_back(*e.Data_.CheckedAt(position, 1));
        if (e.Marks_.IsSet(position))
            flags |= fMark1;
        break;
    case THexUndoKind::CursorMovement:
        caretPosition = position;
        selection = {position, position, count > 0 ? position + count - 1 : -1};
        entry.push_back(0);
        break;
    case THexUndoKind::MultipleModification: {
        // A short text: length byte, then at most 255 bytes, cut at a character boundary.
        size_t length = std::min<size_t>(description.size(), 255);
        while (length > 0 && length < description.size() && (description[length] & 0xC0) == 0x80)
            --length;
        entry.push_back(static_cast<uint8_t>(length));
        entry.insert(entry.end(), description.begin(), description.begin() + static_cast<ptrdiff_t>(length));
        break;
    }
    case THexUndoKind::AllDataSaved:
        kept = e.Data();
        keptSize = static_cast<size_t>(e.DataLength());
        if (e.DataLength() == 0)
            entry.push_back(0);
        break;
    default:
        entry.push_back(0);
        break;
    }
    std::vector<uint8_t> tail;
    if (!description.empty()) {
        flags |= fDescription;
        tail.insert(tail.end(), description.begin(), description.end());
        Put32(tail, static_cast<uint32_t>(description.size()));
    }
    flags |= fSelection;
    Put32(tail, static_cast<uint32_t>(selection.Low));
    Put32(tail, static_cast<uint32_t>(selection.High));
    Put32(tail, static_cast<uint32_t>(selection.Anchor));

    if (state.Modified)
        flags |= fModified;
    if (state.Caret.LowNibble)
        flags |= fLowNibble;
    if (state.Caret.InCharField)
        flags |= fCharField;
    if (state.InsertMode)
        flags |= fInsertMode;
    if (state.Unicode)
        flags |= fUnicode;
    if (state.BigEndian)
        flags |= fBigEndian;
    const auto size = static_cast<uint32_t>(entry.size() + keptSize + tail.size() + 4);
    Put32(tail, size);
    Set32(&entry[0], size);
    Set32(&entry[4], flags);
    Set32(&entry[8], static_cast<uint32_t>(caretPosition));
    Set32(&entry[12], static_cast<uint32_t>(position));
    Set32(&entry[16], static_cast<uint32_t>(count));
    Set32(&entry[20], static_cast<uint32_t>(count2));
    entry[24] = static_cast<uint8_t>(state.Translation);
    entry[25] = static_cast<uint8_t>(state.BytesPerUnit);

    ClearRedo();
    if (GroupDepth_ == 0)
        Trim();
    const size_t needed = Stream_.size() + size;
    if (Stream_.capacity() < needed)
        Stream_.reserve(std::max(needed, Stream_.capacity() * 2));
    Stream_.insert(Stream_.end(), entry.begin(), entry.end());
    if (keptSize > 0)
        Stream_.insert(Stream_.end(), kept, kept + keptSize);
    Stream_.insert(Stream_.end(), tail.begin(), tail.end());
    ++Count_;
    Description_ = description.empty() ? DefaultUndoDescription(kind) : std::string(description);
}

void THexUndoStorage::Trim() {
    const int budget = Editor_.MaxUndo();
    while (budget > 0 && Count_ > 0 && Stream_.size() > static_cast<size_t>(budget)) {
        const size_t oldest = Stream_.size() >= 4 ? Get32(Stream_.data()) : 0;
        if (oldest < MinEntrySize || oldest > Stream_.size()) {
            Stream_.clear();
            Count_ = 0;
            break;
        }
        Stream_.erase(Stream_.begin(), Stream_.begin() + static_cast<ptrdiff_t>(oldest));
        --Count_;
    }
    if (Stream_.empty())
        Count_ = 0;
}

bool THexUndoStorage::ParseNewest(TEntry& entry) const {
    if (Stream_.size() < MinEntrySize)
        return false;
    const size_t size = Get32(Stream_.data() + Stream_.size() - 4);
    if (size < MinEntrySize || size > Stream_.size())
        return false;
    entry.Start = Stream_.size() - size;
    entry.Size = size;
    const uint8_t* at = Stream_.data() + entry.Start;
    if (Get32(at) != size)
        return false;
    entry.Flags = Get32(at + 4);
    const int kind = KindBit(entry.Flags & KindMask);
    if (kind < 0)
        return false;
    entry.Kind = static_cast<THexUndoKind>(kind);
    entry.State.Caret.Position = GetInt(at + 8);
    entry.Position = GetInt(at + 12);
    entry.Count = GetInt(at + 16);
    entry.Count2 = GetInt(at + 20);
    entry.State.Translation = static_cast<THexTranslationKind>(std::min<int>(at[24], 5));
    entry.State.BytesPerUnit = at[25];
    entry.State.Caret.LowNibble = entry.Flags & fLowNibble;
    entry.State.Caret.InCharField = entry.Flags & fCharField;
    entry.State.Modified = entry.Flags & fModified;
    entry.State.InsertMode = entry.Flags & fInsertMode;
    entry.State.Unicode = entry.Flags & fUnicode;
    entry.State.BigEndian = entry.Flags & fBigEndian;

    size_t end = size - 4; // offset of the trailing size within the entry
    if (entry.Flags & fSelection) {
        if (end < HeaderSize + 1 + 12)
            return false;
        end -= 12;
        entry.State.Selection = {GetInt(at + end + 8), GetInt(at + end), GetInt(at + end + 4)};
    } else {
        entry.State.Selection = {};
    }
    if (entry.Flags & fDescription) {
        if (end < HeaderSize + 1 + 4)
            return false;
        end -= 4;
        const size_t length = Get32(at + end);
        if (length > end - HeaderSize - 1)
            return false;
        end -= length;
        entry.Description.assign(reinterpret_cast<const char*>(at + end), length);
    }
    entry.Data = at + HeaderSize;
    entry.DataSize = end - HeaderSize;
    if (entry.Kind == THexUndoKind::MultipleModification && entry.Description.empty() && entry.DataSize >= 1)
        entry.Description.assign(reinterpret_cast<const char*>(entry.Data + 1),
                                 std::min<size_t>(entry.Data[0], entry.DataSize - 1));
    return true;
}

THexUndoKind THexUndoStorage::NewestKind() const {
    TEntry entry;
    return ParseNewest(entry) ? entry.Kind : THexUndoKind::ChangeBytes;
}

void THexUndoStorage::DropNewest(std::vector<uint8_t>* undone) {
    TEntry entry;
    if (!ParseNewest(entry)) {
        ResetHistory(true);
        return;
    }
    if (undone != nullptr)
        undone->assign(Stream_.begin() + static_cast<ptrdiff_t>(entry.Start), Stream_.end());
    Stream_.resize(entry.Start);
    --Count_;
    TEntry newest;
    if (Count_ <= 0 || !ParseNewest(newest)) {
        Stream_.clear();
        Count_ = 0;
        Description_.clear();
        return;
    }
    Description_ = newest.Description.empty() ? DefaultUndoDescription(newest.Kind) : newest.Description;
}

void THexUndoStorage::ResetHistory(bool clearRedo) {
    Stream_.clear();
    Count_ = 0;
    Lock_ = 0;
    Description_.clear();
    if (clearRedo)
        ClearRedo();
}

void THexUndoStorage::ClearRedo() {
    RedoSteps_.clear();
    RedoBytes_ = 0;
}

void THexUndoStorage::PushRedoStep(TRedoStep step) {
    step.Bytes = step.GroupEntry.size();
    for (const auto& image : step.Images)
        step.Bytes += image->Bytes.size() + image->Entry.size();
    RedoBytes_ += step.Bytes;
    RedoSteps_.push_back(std::move(step));
    // The steps furthest from being redone go first, as the oldest undo entries do.
    const int budget = Editor_.MaxUndo();
    size_t dropped = 0;
    while (budget > 0 && RedoBytes_ > static_cast<size_t>(budget) && RedoSteps_.size() - dropped > 1)
        RedoBytes_ -= RedoSteps_[dropped++].Bytes;
    RedoSteps_.erase(RedoSteps_.begin(), RedoSteps_.begin() + static_cast<ptrdiff_t>(dropped));
}

size_t THexUndoStorage::RedoCount() const {
    return RedoSteps_.size();
}

const std::string& THexUndoStorage::RedoDescription() const {
    static const std::string none;
    return RedoSteps_.empty() ? none : RedoSteps_.back().Description;
}

void THexUndoStorage::MarkStatesModified() {
    auto markEntry = [](uint8_t* entry) { Set32(entry + 4, Get32(entry + 4) | fModified); };
    for (size_t at = 0; at + MinEntrySize <= Stream_.size();) {
        const size_t size = Get32(Stream_.data() + at);
        if (size < MinEntrySize || size > Stream_.size() - at)
            break;
        markEntry(Stream_.data() + at);
        at += size;
    }
    for (auto& step : RedoSteps_) {
        for (auto& image : step.Images) {
            image->State.Modified = true;
            if (image->Entry.size() >= MinEntrySize)
                markEntry(image->Entry.data());
        }
    }
}

void THexUndoStorage::BeginGroup() {
    if (GroupDepth_++ == 0)
        GroupStartCount_ = Count_;
}

void THexUndoStorage::EndGroup(std::string_view description) {
    if (GroupDepth_ == 0)
        return;
    if (GroupDepth_ > 1) {
        --GroupDepth_;
        return;
    }
    // Recorded while the group is still open, so the trimming cannot take its members away.
    const int members = Count_ - GroupStartCount_;
    if (members >= 2 && Lock_ == 0)
        RecordChange(THexUndoKind::MultipleModification, 0, description, 0, members);
    GroupDepth_ = 0;
}

bool THexUndoStorage::UndoAvailable() const {
    return !Editor_.ReadOnlyView() && Count_ > 0 && Lock_ < 1 && !Stream_.empty();
}

bool THexUndoStorage::RedoAvailable() const {
    return !Editor_.ReadOnlyView() && !RedoSteps_.empty();
}

void THexUndoStorage::ValidateUndo(const TEntry& entry) const {
    const int length = Editor_.DataLength();
    bool valid = false;
    switch (entry.Kind) {
    case THexUndoKind::ChangeBytes:
        valid = (entry.Count == 1 || entry.Count == 2) && Fits(entry.Position, entry.Count, length) &&
                entry.DataSize == static_cast<size_t>(entry.Count);
        break;
    case THexUndoKind::RemoveData:
        valid = Fits(entry.Position, 0, length) && entry.DataSize == static_cast<size_t>(entry.Count) &&
                entry.Count >= 0;
        break;
    case THexUndoKind::InsertBuffer:
        valid = Fits(entry.Position, entry.Count, length);
        break;
    case THexUndoKind::Replace:
        valid =
            Fits(entry.Position, entry.Count, length) && entry.DataSize == static_cast<size_t>(entry.Count2);
        break;
    case THexUndoKind::AppendBuffer:
        valid = Fits(entry.Position, 0, length);
        break;
    case THexUndoKind::CursorMovement:
    case THexUndoKind::MultipleModification:
        valid = true;
        break;
    default:
        // Nibble, convert and snapshot entries are never recorded by this editor.
        valid = false;
        break;
    }
    if (!valid)
        throw EHexEditor(hexdetail::sOutOfBounds);
}

std::unique_ptr<THexUndoStorage::TRedoImage> THexUndoStorage::TakeRedoImage(const TEntry& entry) {
    auto image = std::make_unique<TRedoImage>();
    image->Kind = entry.Kind;
    image->Position = entry.Position;
    image->Count = entry.Count;
    image->Count2 = entry.Count2;
    image->State = CaptureState();
    image->Bookmarks = Editor_.Bookmarks_;
    image->Mark1 = Editor_.Marks_.IsSet(entry.Position);
    image->Mark2 = Editor_.Marks_.IsSet(entry.Position + 1);
    const uint8_t* data = Editor_.Data();
    switch (entry.Kind) {
    case THexUndoKind::ChangeBytes:
    case THexUndoKind::InsertBuffer:
    case THexUndoKind::Replace:
        image->Bytes.assign(data + entry.Position, data + entry.Position + entry.Count);
        break;
    case THexUndoKind::AppendBuffer:
        image->Bytes.assign(data + entry.Position, data + Editor_.DataLength());
        break;
    default:
        break;
    }
    return image;
}

std::unique_ptr<THexUndoStorage::TRedoImage> THexUndoStorage::UndoOne() {
    TEntry entry;
    if (!ParseNewest(entry)) {
        ResetHistory(true);
        return nullptr;
    }
    try {
        ValidateUndo(entry);
    } catch (const EHexEditor&) {
        // The entry no longer fits the data (it was changed without history): it cannot be undone,
        // and neither can anything older.
        ResetHistory(true);
        throw;
    }
    auto image = TakeRedoImage(entry);
    THexEditorCore& e = Editor_;
    switch (entry.Kind) {
    case THexUndoKind::ChangeBytes:
        e.RawWrite(entry.Position, entry.Data, entry.Count);
        e.SetMark(entry.Position, entry.Flags & fMark1);
        if (entry.Count == 2)
            e.SetMark(entry.Position + 1, entry.Flags & fMark2);
        break;
    case THexUndoKind::RemoveData:
        e.RawInsert(entry.Position, entry.Data, entry.Count);
        break;
    case THexUndoKind::InsertBuffer:
        e.RawRemove(entry.Position, entry.Count);
        break;
    case THexUndoKind::Replace:
        // Bytes of the same length are written back in place: no moving of the data behind them.
        if (entry.Count == entry.Count2) {
            e.RawWrite(entry.Position, entry.Data, entry.Count);
        } else {
            e.RawRemove(entry.Position, entry.Count);
            e.RawInsert(entry.Position, entry.Data, entry.Count2);
        }
        e.DropMarksFrom(entry.Position - 1);
        break;
    case THexUndoKind::AppendBuffer:
        e.PlaceCaret({0, false, false});
        e.RawResize(entry.Position);
        break;
    default:
        break;
    }
    RestoreState(entry.State);
    DropNewest(&image->Entry);
    e.Changed();
    return image;
}

void THexUndoStorage::UndoLast() {
    // While the history is locked a change is being made without it; leave everything alone.
    if (Lock_ > 0)
        return;
    if (Count_ <= 0 || Stream_.empty()) {
        ResetHistory(false);
        return;
    }
    TEntry entry;
    if (!ParseNewest(entry)) {
        ResetHistory(true);
        return;
    }
    TRedoStep step;
    step.Description = entry.Description.empty() ? DefaultUndoDescription(entry.Kind) : entry.Description;
    if (entry.Kind != THexUndoKind::MultipleModification) {
        if (auto image = UndoOne())
            step.Images.push_back(std::move(image));
    } else {
        DropNewest(&step.GroupEntry);
        for (int i = 0; i < entry.Count && Count_ > 0; ++i)
            if (auto image = UndoOne())
                step.Images.push_back(std::move(image));
    }
    if (!step.Images.empty())
        PushRedoStep(std::move(step));
}

void THexUndoStorage::RedoLast() {
    if (RedoSteps_.empty())
        return;
    TRedoStep step = std::move(RedoSteps_.back());
    RedoSteps_.pop_back();
    RedoBytes_ -= step.Bytes;
    THexEditorCore& e = Editor_;
    // A group was undone newest member first; it is redone the other way round.
    for (auto image = step.Images.rbegin(); image != step.Images.rend(); ++image)
        RedoOne(**image);
    if (!step.GroupEntry.empty()) {
        Stream_.insert(Stream_.end(), step.GroupEntry.begin(), step.GroupEntry.end());
        ++Count_;
    }
    TEntry newest;
    if (ParseNewest(newest))
        Description_ = newest.Description.empty() ? DefaultUndoDescription(newest.Kind) : newest.Description;
    e.Notify([](THexModelListener& l) { l.BookmarksChanged(); });
    if (e.OnBookmarkChanged)
        e.OnBookmarkChanged(e);
    e.Changed();
}

void THexUndoStorage::RedoOne(TRedoImage& image) {
    THexEditorCore& e = Editor_;
    const int length = e.DataLength();
    const int count = image.Count;
    bool valid = false;
    switch (image.Kind) {
    case THexUndoKind::ChangeBytes:
    case THexUndoKind::RemoveData:
        valid = Fits(image.Position, count, length);
        break;
    case THexUndoKind::InsertBuffer:
        valid = Fits(image.Position, 0, length);
        break;
    case THexUndoKind::Replace:
        valid = Fits(image.Position, image.Count2, length);
        break;
    case THexUndoKind::AppendBuffer:
        valid = image.Position == length;
        break;
    case THexUndoKind::CursorMovement:
        valid = true;
        break;
    default:
        break;
    }
    if (!valid) {
        ClearRedo();
        throw EHexEditor(hexdetail::sOutOfBounds);
    }
    const uint8_t* bytes = image.Bytes.data();
    const int size = static_cast<int>(image.Bytes.size());
    switch (image.Kind) {
    case THexUndoKind::ChangeBytes:
        e.RawWrite(image.Position, bytes, size);
        break;
    case THexUndoKind::RemoveData:
        e.RawRemove(image.Position, count);
        break;
    case THexUndoKind::InsertBuffer:
        e.RawInsert(image.Position, bytes, size);
        break;
    case THexUndoKind::Replace:
        if (image.Count2 == size) {
            e.RawWrite(image.Position, bytes, size);
            e.DropMarksFrom(image.Position);
        } else {
            e.RawRemove(image.Position, image.Count2);
            e.RawInsert(image.Position, bytes, size);
        }
        break;
    case THexUndoKind::AppendBuffer:
        e.RawInsert(length, bytes, size);
        break;
    default:
        break;
    }
    e.Bookmarks_ = image.Bookmarks;
    RestoreState(image.State);
    if (image.Kind == THexUndoKind::ChangeBytes) {
        e.SetMark(image.Position, image.Mark1);
        if (image.Count == 2)
            e.SetMark(image.Position + 1, image.Mark2);
    }
    if (!image.Entry.empty()) {
        Stream_.insert(Stream_.end(), image.Entry.begin(), image.Entry.end());
        ++Count_;
    }
}
