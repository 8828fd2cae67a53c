#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which form a buffer file has, and what the open and save dialogs offer.

// Whether the extension (from the last ".") is Extension (given in lower case), in any letter case.
[[nodiscard]] bool HasExtension(std::string_view FileName, std::string_view Extension);

// Intel HEX when the extension is ".hex", Motorola S-record when it is ".srec", ".s19", ".s28", ".s37" or
// ".mot", in any letter case; every other name, with another extension or none, is raw binary.
[[nodiscard]] bool IsIntelHexFileName(std::string_view FileName);
[[nodiscard]] bool IsSRecordFileName(std::string_view FileName);

// The dialogs' filter as pairs of "description|patterns", the first entry selected.
inline constexpr const char* BufferFileFilter =
    "支持的文件 (*.bin;*.hex;*.srec;*.s19;*.s28;*.s37;*.mot)|*.bin;*.hex;*.srec;*.s19;*.s28;*.s37;*.mot|"
    "Bin 文件 (*.Bin)|*.bin|Hex 文件(*.Hex)|*.hex|"
    "S-record 文件 (*.srec;*.s19;*.s28;*.s37;*.mot)|*.srec;*.s19;*.s28;*.s37;*.mot|所有文件 (*.*)|*.*";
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
