#pragma once

// The body of the record-file fuzz targets: reads random text into an image of a size taken from the
// input (up to 128 KiB, so extended addresses past the first 64 KiB land inside it too), fed in pieces
// of a size taken from the input. Only a clean EBufferFileError may come out; every write must land
// inside the image (the address sanitizer watches its exact bounds). A file that reads cleanly must
// survive being written out with Write and read back.

#include "EBufferFileError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

template <typename TReader>
bool FuzzReadInto(std::vector<uint8_t>& Image, const char* Text, size_t Size, size_t Piece, bool& PastEnd) {
    TReader reader(Image, "fuzz");
    try {
        for (size_t at = 0; at < Size; at += Piece)
            reader.Feed(Text + at, std::min(Piece, Size - at));
        reader.Finish();
    } catch (const EBufferFileError&) {
        return false;
    }
    PastEnd = reader.PastEnd();
    return true;
}

template <typename TReader, typename TWrite>
int FuzzRecordFile(const uint8_t* Data, size_t Size, const TWrite& Write) {
    if (Size < 3)
        return 0;
    const size_t imageSize = ((size_t{Data[0]} << 8) | Data[1]) * 2;
    const size_t piece = Data[2] == 0 ? Size : Data[2];
    const auto* text = reinterpret_cast<const char*>(Data + 3);
    const size_t length = Size - 3;

    std::vector<uint8_t> image(imageSize, 0xA5);
    bool pastEnd = false;
    if (!FuzzReadInto<TReader>(image, text, length, piece, pastEnd))
        return 0;

    const std::string written = Write(image);
    std::vector<uint8_t> again(imageSize, 0x5A);
    bool againPastEnd = true;
    if (!FuzzReadInto<TReader>(again, written.data(), written.size(), 4096, againPastEnd) || again != image ||
        againPastEnd)
        std::abort();
    return 0;
}
