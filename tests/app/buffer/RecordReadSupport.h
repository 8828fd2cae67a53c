#pragma once

// Reading Intel HEX and S-record text in the tests of their readers.

#include "EBufferFileError.h"
#include "TBufferFileTexts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

struct TReadResult {
    std::vector<uint8_t> Image;
    bool PastEnd = false;
    bool NoEndRecord = false;
};

// Texts that show every argument in its place.
inline const TBufferFileTexts ReadTestTexts{"past the end", "%s, line %d: checksum %s expected, %s found",
                                            "%s, line %d: count %d given, %d read", "%s: no records",
                                            "%s: no end record"};

// Reads Text with a TReader named SourceName into an image of Size bytes of 0xFF, in pieces of
// PieceSize characters (0: all at once).
template <typename TReader>
TReadResult ReadRecords(const char* SourceName, const std::string& Text, size_t Size, size_t PieceSize = 0) {
    TReadResult result{std::vector<uint8_t>(Size, 0xFF)};
    TReader reader(result.Image, SourceName, ReadTestTexts);
    const size_t step = PieceSize == 0 ? std::max<size_t>(Text.size(), 1) : PieceSize;
    for (size_t at = 0; at < Text.size(); at += step)
        reader.Feed(Text.data() + at, std::min(step, Text.size() - at));
    reader.Finish();
    result.PastEnd = reader.PastEnd();
    result.NoEndRecord = reader.NoEndRecord();
    return result;
}

// The error text of reading Text into 64 bytes, "no error" when there is none.
template <typename TReader>
std::string ReadRecordsError(const char* SourceName, const std::string& Text) {
    try {
        (void)ReadRecords<TReader>(SourceName, Text, 64);
    } catch (const EBufferFileError& error) {
        return error.what();
    }
    return "no error";
}

// The bytes that differ from the 0xFF the image started with, by address.
inline std::map<size_t, uint8_t> Stored(const std::vector<uint8_t>& Image) {
    std::map<size_t, uint8_t> stored;
    for (size_t i = 0; i < Image.size(); ++i)
        if (Image[i] != 0xFF)
            stored[i] = Image[i];
    return stored;
}
