#pragma once

#include "TBufferFileTexts.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The part of reading a text file of records (Intel HEX, Motorola S-record) into a memory image that
// does not depend on the record format.
//
// The text is fed in pieces of any size (a file is streamed, never held whole); lines end at CR LF, LF
// or CR; a UTF-8 or UTF-16 byte-order mark selects that encoding, otherwise one byte is one character.
// Positions within a line count characters. A line whose first character after blanks is the record
// mark is a record, handed to ReadRecord; every other line (empty lines, comments) is skipped. A record
// that cannot be read raises EBufferFileError naming the source and the line; the image may then hold
// part of the file, so callers read into a copy they throw away on an error. Text without a single
// record is refused; one without the format's end record is read, and NoEndRecord tells so. Bytes
// addressed at or past the end of the image are dropped and remembered (PastEnd).
class TRecordTextReader {
public:
    TRecordTextReader(const TRecordTextReader&) = delete;
    TRecordTextReader& operator=(const TRecordTextReader&) = delete;
    virtual ~TRecordTextReader() = default;

    void Feed(const char* Data, size_t Size);
    // The end of the text: reads a last line that has no line end, then makes the checks of the whole
    // text; raises EBufferFileError when it held no record.
    void Finish();

    // Some data record reached at or past the end of the image.
    [[nodiscard]] bool PastEnd() const { return PastEnd_; }
    // No end record was read.
    [[nodiscard]] bool NoEndRecord() const { return !SawEnd_; }
    // One past the highest address a data record reached, inside the image or not.
    [[nodiscard]] uint64_t Extent() const { return Extent_; }

protected:
    // The image must outlive the reader; SourceName is used in error texts.
    TRecordTextReader(char RecordMark, std::span<uint8_t> Image, std::string SourceName,
                      TBufferFileTexts Texts);

    // Reads the record in Line() (its first LineLength() characters, trailing blanks cut).
    virtual void ReadRecord() = 0;
    // Checks of the whole text after its last record.
    virtual void FinishRecords() {}

    [[nodiscard]] std::string_view Line() const { return std::string_view(Line_).substr(0, LineLength()); }
    [[nodiscard]] size_t LineLength() const { return std::min(LineTrimmedLength_, Line_.size()); }
    [[nodiscard]] int LineNumber() const { return LineNumber_; }
    [[nodiscard]] const std::string& SourceName() const { return SourceName_; }
    [[nodiscard]] const TBufferFileTexts& Texts() const { return Texts_; }

    // Stores Count bytes from Address on; what lies at or past the end of the image is dropped.
    void Store(uint64_t Address, const uint8_t* Data, size_t Count);
    void SawEnd() { SawEnd_ = true; }
    // Raises the error of a field that cannot be read, quoting it (a part of Line()).
    [[noreturn]] void Fail(std::string_view BadText) const;
    // Raises the error of a record whose checksum does not match its bytes.
    [[noreturn]] void FailChecksum(uint32_t Expected, uint32_t Found) const;

private:
    enum class TEncoding { Undecided, Bytes, Utf8, Utf16LE, Utf16BE };
    enum class TLineState { Leading, Record, Skipped };

    void DecideEncoding(bool AtEnd);
    void FeedEncoded(const char* Data, size_t Size, bool AtEnd);
    // One byte per character; Wide (when given) holds the same characters as code points.
    void FeedCharacters(const char* Data, size_t Size, const char32_t* Wide);
    void AppendToLine(const char* Data, size_t Size, const char32_t* Wide);
    void EndLine();
    void ReadLine();

    const char RecordMark_;
    std::span<uint8_t> Image_;
    std::string SourceName_;
    TBufferFileTexts Texts_;
    TEncoding Encoding_ = TEncoding::Undecided;
    std::string Head_;    // the first bytes, until the encoding is known
    std::string Pending_; // an incomplete UTF-8 sequence, UTF-16 unit or surrogate pair
    std::string Line_;    // the current record line from its mark on, at most LineKept characters
    // Characters of Line_ beyond Latin-1 (stored there as 0xFF), for quoting them in error texts.
    std::vector<std::pair<size_t, char32_t>> WideCharacters_;
    size_t LineLength_ = 0;        // characters of the line from its mark on
    size_t LineTrimmedLength_ = 0; // the same without trailing characters of code 32 or less
    TLineState LineState_ = TLineState::Leading;
    bool AfterCR_ = false;
    int LineNumber_ = 1;
    bool PastEnd_ = false;
    bool SawEnd_ = false;
    uint64_t RecordCount_ = 0;
    uint64_t Extent_ = 0;
};
