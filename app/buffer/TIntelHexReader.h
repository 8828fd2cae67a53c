#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Reads Intel HEX text into a memory image: data records (type 00) are stored at their addresses,
// extended segment (02) and extended linear (04) records set the base address, every other type is
// skipped, also the end-of-file record, so lines after it are still read. Checksums are not compared,
// but every field must be present and hexadecimal.
//
// The text is fed in pieces of any size (a file is streamed, never held whole); lines end at CR LF, LF
// or CR; a UTF-8 or UTF-16 byte-order mark selects that encoding, otherwise one byte is one character.
// Positions within a line count characters.
// A malformed record raises EBufferFileError naming the source and the line and quoting the bad text;
// the image may then hold part of the file, so callers read into a copy they throw away on an error.
// Bytes addressed at or past the end of the image are dropped and remembered (PastEnd).
class TIntelHexReader {
public:
    // The image must outlive the reader; SourceName is used in error texts.
    TIntelHexReader(std::span<uint8_t> Image, std::string SourceName);

    void Feed(const char* Data, size_t Size);
    // The end of the text: reads a last line that has no line end.
    void Finish();

    // Some data record reached at or past the end of the image.
    [[nodiscard]] bool PastEnd() const { return PastEnd_; }

private:
    enum class TEncoding { Undecided, Bytes, Utf8, Utf16LE, Utf16BE };
    enum class TLineState { Leading, Record, Skipped };

    void DecideEncoding(bool AtEnd);
    void FeedEncoded(const char* Data, size_t Size, bool AtEnd);
    // One byte per character; Wide (when given) holds the same characters as code points.
    void FeedCharacters(const char* Data, size_t Size, const char32_t* Wide);
    void AppendToLine(const char* Data, size_t Size, const char32_t* Wide);
    void EndLine();
    void ReadRecord();
    [[noreturn]] void Fail(std::string_view BadText) const;

    std::span<uint8_t> Image_;
    std::string SourceName_;
    TEncoding Encoding_ = TEncoding::Undecided;
    std::string Head_;    // the first bytes, until the encoding is known
    std::string Pending_; // an incomplete UTF-8 sequence, UTF-16 unit or surrogate pair
    std::string Line_;    // the current record line from its ":" on, at most LineKept characters
    // Characters of Line_ beyond Latin-1 (stored there as 0xFF), for quoting them in error texts.
    std::vector<std::pair<size_t, char32_t>> WideCharacters_;
    size_t LineLength_ = 0;        // characters of the line from its ":" on
    size_t LineTrimmedLength_ = 0; // the same without trailing characters of code 32 or less
    TLineState LineState_ = TLineState::Leading;
    bool AfterCR_ = false;
    int LineNumber_ = 1;
    uint64_t Base_ = 0;
    bool PastEnd_ = false;
};
