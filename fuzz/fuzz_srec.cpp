// Random text as a Motorola S-record file (see FuzzRecordFile.h).
// fuzz-libs: bufferops

#include "FuzzRecordFile.h"
#include "SRecordWriter.h"
#include "TSRecordReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return FuzzRecordFile<TSRecordReader>(Data, Size, [](const std::vector<uint8_t>& Image) {
        return SRecordText(Image.data(), static_cast<uint32_t>(Image.size()), "fuzz");
    });
}
