// fuzz-libs: hexcore
// Hex text and number text from the find and go-to boxes: any input gives bytes, a number or an
// EHexEditor, never a crash; hex text written back reads as the same bytes.
#include "EHexEditor.h"
#include "HexConversions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool swap = size > 0 && (data[0] & 1);
    const auto bytes = HexTextToBytes(text, swap);
    if (HexTextToBytes(BytesToHexText(bytes.data(), static_cast<int>(bytes.size()), swap), swap) != bytes)
        std::abort();
    try {
        (void)ParseNumberText(text);
    } catch (const EHexEditor&) {
    }
    for (int radix : {2, 8, 10, 16}) {
        try {
            const int value = ParseDigits(text, radix);
            if (ParseDigits(FormatDigits(static_cast<uint32_t>(value), radix, 1), radix) != value)
                std::abort();
        } catch (const EHexEditor&) {
        }
    }
    return 0;
}
