#pragma once

#include "TRecordTextReader.h"

// Reads Motorola S-records into a memory image: data records (S1, S2, S3, with 16-, 24- and 32-bit
// addresses) are stored at their addresses; a count record (S5, S6) must give the number of data records
// before it; the header (S0) is skipped; the start records (S7, S8, S9) end the file, but lines after
// them are still read. Every field must be present and hexadecimal, the count must cover the record's
// address and checksum, and every checksum must match its record's bytes. A malformed record (S4 among
// them) raises EBufferFileError quoting the bad text, a wrong checksum or count one saying what was
// expected and found. The rest (lines, encodings, records past the end) is TRecordTextReader's.
class TSRecordReader : public TRecordTextReader {
public:
    TSRecordReader(std::span<uint8_t> Image, std::string SourceName, TBufferFileTexts Texts = {});

private:
    void ReadRecord() override;

    uint64_t DataRecords_ = 0;
};
