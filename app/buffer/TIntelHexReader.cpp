#include "TIntelHexReader.h"

#include "EBufferFileError.h"
#include "HexDigits.h"

#include <algorithm>

using bufferdetail::HexDigitValue;

namespace {

// The fields a record is read from all lie within its first 521 characters (a count of at most 255
// bytes); longer lines are kept that far, and only their length is counted beyond.
constexpr size_t LineKept = 1024;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

void AppendUtf8(std::string& Out, uint32_t Code) {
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

TIntelHexReader::TIntelHexReader(std::span<uint8_t> Image, std::string SourceName)
    : Image_(Image), SourceName_(std::move(SourceName)) {
    Line_.reserve(LineKept);
}

void TIntelHexReader::Feed(const char* Data, size_t Size) {
    if (Encoding_ == TEncoding::Undecided) {
        Head_.append(Data, Size);
        DecideEncoding(false);
        return;
    }
    if (Encoding_ == TEncoding::Utf16LE || Encoding_ == TEncoding::Utf16BE)
        FeedUtf16(Data, Size);
    else
        FeedCharacters(Data, Size);
}

void TIntelHexReader::Finish() {
    if (Encoding_ == TEncoding::Undecided)
        DecideEncoding(true);
    // A dangling half of a UTF-16 unit is no character of the text.
    PendingUnits_.clear();
    if (LineState_ == TLineState::Record)
        ReadRecord();
    LineState_ = TLineState::Leading;
}

void TIntelHexReader::DecideEncoding(bool AtEnd) {
    const auto startsWith = [this](std::string_view Mark) { return Head_.starts_with(Mark); };
    size_t skip = 0;
    if (startsWith("\xEF\xBB\xBF")) {
        Encoding_ = TEncoding::Utf8;
        skip = 3;
    } else if (startsWith("\xFF\xFE")) {
        Encoding_ = TEncoding::Utf16LE;
        skip = 2;
    } else if (startsWith("\xFE\xFF")) {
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

void TIntelHexReader::FeedUtf16(const char* Data, size_t Size) {
    PendingUnits_.append(Data, Size);
    const bool littleEndian = Encoding_ == TEncoding::Utf16LE;
    const auto unitAt = [&](size_t i) {
        const auto a = static_cast<unsigned char>(PendingUnits_[i]);
        const auto b = static_cast<unsigned char>(PendingUnits_[i + 1]);
        return littleEndian ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
    };
    std::string text;
    text.reserve(PendingUnits_.size() / 2);
    size_t i = 0;
    while (i + 2 <= PendingUnits_.size()) {
        const uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (i + 4 > PendingUnits_.size())
                break; // the low half of the pair comes with the next piece
            const uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
                continue;
            }
            AppendUtf8(text, 0xFFFD);
        } else {
            AppendUtf8(text, unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit);
        }
        i += 2;
    }
    PendingUnits_.erase(0, i);
    FeedCharacters(text.data(), text.size());
}

void TIntelHexReader::FeedCharacters(const char* Data, size_t Size) {
    size_t i = 0;
    while (i < Size) {
        size_t end = i;
        while (end < Size && !IsLineEnd(Data[end]))
            ++end;
        if (end > i) {
            AfterCR_ = false;
            AppendToLine(Data + i, end - i);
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

void TIntelHexReader::AppendToLine(const char* Data, size_t Size) {
    if (LineState_ == TLineState::Leading) {
        size_t first = 0;
        while (first < Size && IsBlank(Data[first]))
            ++first;
        if (first == Size)
            return;
        if (Data[first] != ':') {
            // Empty lines, comments and anything else that is not a record.
            LineState_ = TLineState::Skipped;
            return;
        }
        LineState_ = TLineState::Record;
        Line_.clear();
        LineLength_ = 0;
        LineTrimmedLength_ = 0;
        Data += first;
        Size -= first;
    }
    if (LineState_ != TLineState::Record)
        return;
    if (Line_.size() < LineKept)
        Line_.append(Data, std::min(Size, LineKept - Line_.size()));
    size_t last = Size;
    while (last > 0 && IsBlank(Data[last - 1]))
        --last;
    if (last > 0)
        LineTrimmedLength_ = LineLength_ + last;
    LineLength_ += Size;
}

void TIntelHexReader::EndLine() {
    if (LineState_ == TLineState::Record)
        ReadRecord();
    LineState_ = TLineState::Leading;
    ++LineNumber_;
}

void TIntelHexReader::ReadRecord() {
    // Positions below are 0-based: the ":" is at 0, the data text runs from 9 up to the last two
    // characters of the trimmed line.
    const size_t length = LineTrimmedLength_;
    const auto field = [&](size_t Start, size_t Count) -> std::string_view {
        if (Start >= length)
            return {};
        return std::string_view(Line_).substr(Start, std::min(Count, length - Start));
    };
    const auto number = [&](size_t Start, size_t Count) {
        const std::string_view text = field(Start, Count);
        const auto value = text.size() == Count ? bufferdetail::ParseHex(text, Count) : std::nullopt;
        if (!value)
            Fail(text);
        return *value;
    };
    const uint32_t count = number(1, 2);
    const uint32_t address = number(3, 4);
    const uint32_t type = number(7, 2);
    (void)number(9 + 2 * size_t{count}, 2); // the checksum: present and hexadecimal, not compared
    const size_t dataLength = length >= 11 ? length - 11 : 0;
    const char* data = Line_.data() + 9;
    const auto dataByte = [&](size_t Index) {
        const size_t at = 2 * Index;
        const int high = at + 2 <= dataLength ? HexDigitValue(data[at]) : -1;
        const int low = at + 2 <= dataLength ? HexDigitValue(data[at + 1]) : -1;
        if (high < 0 || low < 0)
            Fail(field(9 + at, 2));
        return static_cast<uint8_t>((high << 4) | low);
    };

    switch (type) {
    case 0x00: {
        // No wrap at a 64 KiB boundary: the record runs on from base + address.
        const uint64_t start = Base_ + address;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t value = dataByte(i);
            if (start + i < Image_.size())
                Image_[start + i] = value;
            else
                PastEnd_ = true;
        }
        break;
    }
    case 0x02:
    case 0x04: {
        if (dataLength < 4)
            Fail(field(9, 4));
        const uint64_t value = number(9, 4);
        for (size_t i = 0; i < count; ++i)
            (void)dataByte(i);
        Base_ = type == 0x02 ? value * 16 : value * 65536;
        break;
    }
    default:
        break; // end of file (lines after it are still read), start addresses and unknown types
    }
}

void TIntelHexReader::Fail(std::string_view BadText) const {
    std::string shown;
    if (Encoding_ == TEncoding::Bytes) {
        for (char c : BadText)
            AppendUtf8(shown, static_cast<unsigned char>(c)); // one byte is one character
    } else {
        shown = BadText;
    }
    throw EBufferFileError(SourceName_ + ", line " + std::to_string(LineNumber_) + ": " +
                           bufferdetail::NotAValidInteger(shown));
}
