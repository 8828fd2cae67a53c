#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which form a buffer file has, and what the open and save dialogs offer.

// Intel HEX when the extension (from the last ".") is ".hex" in any letter case; every other name,
// with another extension or none, is raw binary.
[[nodiscard]] bool IsIntelHexFileName(std::string_view FileName);

// The dialogs' filter as pairs of "description|patterns", the first entry selected.
inline constexpr const char* BufferFileFilter =
    "支持的文件 (*.bin;*.hex)|*.bin;*.hex|Bin 文件 (*.Bin)|*.bin|Hex 文件(*.Hex)|*.hex|所有文件 (*.*)|*.*";
// A name typed without an extension gets this one, so it is saved and loaded as raw binary.
inline constexpr const char* BufferFileDefaultExtension = ".bin";

struct TFileFilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;
};

// Splits a "description|patterns|description|patterns" filter; patterns are separated by ";".
[[nodiscard]] std::vector<TFileFilterEntry> SplitFileFilter(std::string_view Filter);

// The same filter in the form a Qt file dialog takes: "Description (*.a *.b);;...". The patterns in
// the description's own parentheses are replaced by the entry's patterns, separated by blanks, with
// "*.*" as "*" (every file, with a dot in its name or not).
[[nodiscard]] std::string QtFileFilter(std::string_view Filter);
