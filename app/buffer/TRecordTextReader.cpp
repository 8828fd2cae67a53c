#include "TRecordTextReader.h"

#include "EBufferFileError.h"
#include "FormatText.h"
#include "HexDigits.h"

#include <algorithm>

namespace {

// The fields a record is read from all lie within its first 521 characters (a count of at most 255
// bytes in either format); longer lines are kept that far, and only their length is counted beyond.
constexpr size_t LineKept = 1024;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

void AppendUtf8(std::string& Out, char32_t Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

} // namespace

TRecordTextReader::TRecordTextReader(char RecordMark, std::span<uint8_t> Image, std::string SourceName,
                                     TBufferFileTexts Texts)
    : RecordMark_(RecordMark), Image_(Image), SourceName_(std::move(SourceName)), Texts_(std::move(Texts)) {
    Line_.reserve(LineKept);
}

void TRecordTextReader::Feed(const char* Data, size_t Size) {
    if (Encoding_ == TEncoding::Undecided) {
        Head_.append(Data, Size);
        DecideEncoding(false);
    } else if (Encoding_ == TEncoding::Bytes) {
        FeedCharacters(Data, Size, nullptr);
    } else {
        FeedEncoded(Data, Size, false);
    }
}

void TRecordTextReader::Finish() {
    if (Encoding_ == TEncoding::Undecided)
        DecideEncoding(true);
    if (Encoding_ != TEncoding::Bytes)
        FeedEncoded(nullptr, 0, true);
    if (LineState_ == TLineState::Record)
        ReadLine();
    LineState_ = TLineState::Leading;
    if (RecordCount_ == 0)
        throw EBufferFileError(FormatText(Texts_.sNoRecords, {SourceName_}));
    FinishRecords();
}

void TRecordTextReader::DecideEncoding(bool AtEnd) {
    size_t skip = 0;
    if (Head_.starts_with("\xEF\xBB\xBF")) {
        Encoding_ = TEncoding::Utf8;
        skip = 3;
    } else if (Head_.starts_with("\xFF\xFE")) {
        Encoding_ = TEncoding::Utf16LE;
        skip = 2;
    } else if (Head_.starts_with("\xFE\xFF")) {
        Encoding_ = TEncoding::Utf16BE;
        skip = 2;
    } else if (Head_.size() >= 3 || AtEnd) {
        Encoding_ = TEncoding::Bytes;
    } else {
        return;
    }
    const std::string head = Head_.substr(skip);
    Head_.clear();
    Head_.shrink_to_fit();
    Feed(head.data(), head.size());
}

void TRecordTextReader::FeedEncoded(const char* Data, size_t Size, bool AtEnd) {
    if (Size > 0)
        Pending_.append(Data, Size);
    const auto byteAt = [this](size_t i) { return static_cast<unsigned char>(Pending_[i]); };
    std::u32string codes;
    codes.reserve(Pending_.size());
    size_t i = 0;
    if (Encoding_ == TEncoding::Utf8) {
        while (i < Pending_.size()) {
            const unsigned char lead = byteAt(i);
            const size_t length = lead < 0x80    ? 1
                                  : lead >= 0xF0 ? 4
                                  : lead >= 0xE0 ? 3
                                  : lead >= 0xC0 ? 2
                                                 : 0;
            if (length > 1 && i + length > Pending_.size() && !AtEnd)
                break; // the rest of the sequence comes with the next piece
            char32_t code = length == 1 ? lead : 0xFFFD;
            size_t used = 1;
            if (length > 1 && i + length <= Pending_.size()) {
                char32_t value = lead & (0x7F >> length);
                size_t k = 1;
                while (k < length && (byteAt(i + k) & 0xC0) == 0x80)
                    value = (value << 6) | (byteAt(i + k++) & 0x3F);
                if (k == length) {
                    code = value;
                    used = length;
                }
            }
            codes.push_back(code);
            i += used;
        }
    } else {
        const bool littleEndian = Encoding_ == TEncoding::Utf16LE;
        const auto unitAt = [&](size_t At) {
            return littleEndian ? static_cast<char32_t>(byteAt(At) | (byteAt(At + 1) << 8))
                                : static_cast<char32_t>((byteAt(At) << 8) | byteAt(At + 1));
        };
        while (i + 2 <= Pending_.size()) {
            const char32_t unit = unitAt(i);
            if (unit >= 0xD800 && unit < 0xDC00) {
                if (i + 4 > Pending_.size() && !AtEnd)
                    break; // the low half of the pair comes with the next piece
                const char32_t low = i + 4 <= Pending_.size() ? unitAt(i + 2) : 0;
                if (low >= 0xDC00 && low < 0xE000) {
                    codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 4;
                    continue;
                }
            }
            codes.push_back(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
            i += 2;
        }
        // A dangling half unit at the end is no character of the text.
        if (AtEnd)
            i = Pending_.size();
    }
    Pending_.erase(0, i);
    std::string narrow(codes.size(), '\0');
    for (size_t k = 0; k < codes.size(); ++k)
        narrow[k] = static_cast<char>(codes[k] <= 0xFF ? codes[k] : 0xFF);
    FeedCharacters(narrow.data(), narrow.size(), codes.data());
}

void TRecordTextReader::FeedCharacters(const char* Data, size_t Size, const char32_t* Wide) {
    size_t i = 0;
    while (i < Size) {
        size_t end = i;
        while (end < Size && !IsLineEnd(Data[end]))
            ++end;
        if (end > i) {
            AfterCR_ = false;
            AppendToLine(Data + i, end - i, Wide != nullptr ? Wide + i : nullptr);
        }
        if (end == Size)
            return;
        // CR LF ends one line, not two.
        if (Data[end] == '\n' && AfterCR_) {
            AfterCR_ = false;
        } else {
            EndLine();
            AfterCR_ = Data[end] == '\r';
        }
        i = end + 1;
    }
}

void TRecordTextReader::AppendToLine(const char* Data, size_t Size, const char32_t* Wide) {
    if (LineState_ == TLineState::Leading) {
        size_t first = 0;
        while (first < Size && IsBlank(Data[first]))
            ++first;
        if (first == Size)
            return;
        if (Data[first] != RecordMark_) {
            // Empty lines, comments and anything else that is not a record.
            LineState_ = TLineState::Skipped;
            return;
        }
        LineState_ = TLineState::Record;
        Line_.clear();
        WideCharacters_.clear();
        LineLength_ = 0;
        LineTrimmedLength_ = 0;
        Data += first;
        Size -= first;
        if (Wide != nullptr)
            Wide += first;
    }
    if (LineState_ != TLineState::Record)
        return;
    if (Line_.size() < LineKept) {
        const size_t kept = std::min(Size, LineKept - Line_.size());
        if (Wide != nullptr)
            for (size_t k = 0; k < kept; ++k)
                if (Wide[k] > 0xFF)
                    WideCharacters_.emplace_back(Line_.size() + k, Wide[k]);
        Line_.append(Data, kept);
    }
    size_t last = Size;
    while (last > 0 && IsBlank(Data[last - 1]))
        --last;
    if (last > 0)
        LineTrimmedLength_ = LineLength_ + last;
    LineLength_ += Size;
}

void TRecordTextReader::EndLine() {
    if (LineState_ == TLineState::Record)
        ReadLine();
    LineState_ = TLineState::Leading;
    ++LineNumber_;
}

void TRecordTextReader::ReadLine() {
    ReadRecord();
    ++RecordCount_;
}

void TRecordTextReader::Store(uint64_t Address, const uint8_t* Data, size_t Count) {
    if (Count > 0)
        Extent_ = std::max(Extent_, Address + Count);
    for (size_t i = 0; i < Count; ++i) {
        if (Address + i < Image_.size())
            Image_[Address + i] = Data[i];
        else
            PastEnd_ = true;
    }
}

void TRecordTextReader::FailChecksum(uint32_t Expected, uint32_t Found) const {
    throw EBufferFileError(
        FormatText(Texts_.sBadChecksum, {SourceName_, int64_t{LineNumber_}, bufferdetail::HexByte(Expected),
                                         bufferdetail::HexByte(Found)}));
}

void TRecordTextReader::Fail(std::string_view BadText) const {
    // Each byte of the line is one character: Latin-1, or one of the wide characters noted for it.
    std::string shown;
    const size_t start = BadText.empty() ? 0 : static_cast<size_t>(BadText.data() - Line_.data());
    for (size_t k = 0; k < BadText.size(); ++k) {
        char32_t code = static_cast<unsigned char>(BadText[k]);
        for (const auto& [position, wide] : WideCharacters_)
            if (position == start + k)
                code = wide;
        AppendUtf8(shown, code);
    }
    throw EBufferFileError(SourceName_ + ", line " + std::to_string(LineNumber_) + ": " +
                           bufferdetail::NotAValidInteger(shown));
}
