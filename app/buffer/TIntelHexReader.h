#pragma once

#include "TRecordTextReader.h"

// Reads Intel HEX text into a memory image: data records (type 00) are stored at their addresses,
// extended segment (02) and extended linear (04) records set the base address, every other type is
// skipped, also the end-of-file record (01), so lines after it are still read. Every field must be
// present and hexadecimal, and every record's checksum must match its bytes. A malformed record raises
// EBufferFileError quoting the bad text, a wrong checksum one giving the checksum expected and the one
// found. The rest (lines, encodings, records past the end) is TRecordTextReader's.
class TIntelHexReader : public TRecordTextReader {
public:
    TIntelHexReader(std::span<uint8_t> Image, std::string SourceName, TBufferFileTexts Texts = {});

private:
    void ReadRecord() override;

    uint64_t Base_ = 0;
};
