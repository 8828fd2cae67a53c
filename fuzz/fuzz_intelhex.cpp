// Random text as an Intel HEX file (see FuzzRecordFile.h).
// fuzz-libs: bufferops

#include "FuzzRecordFile.h"
#include "IntelHexWriter.h"
#include "TIntelHexReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return FuzzRecordFile<TIntelHexReader>(Data, Size, [](const std::vector<uint8_t>& Image) {
        return IntelHexText(Image.data(), static_cast<uint32_t>(Image.size()));
    });
}
