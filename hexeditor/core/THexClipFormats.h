#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The MIME types the editor offers on a copy or a drag.
inline constexpr const char* HexPrivateMime = "application/x-vellcrest-hexdata";
inline constexpr const char* HexTextMime = "text/plain";
inline constexpr const char* HexRegEditMime = "application/x-regedit-hexdata";
inline constexpr const char* HexFileContentsMime = "application/octet-stream";
inline constexpr const char* HexFileListMime = "text/uri-list";

// How the data of an accepted format turns into bytes.
// Text is plain text (readable as hex digits); MarkupText (rich text, HTML) is taken as its bytes.
enum class THexClipFormatKind : uint8_t {
    Private,
    FileList,
    Text,
    MarkupText,
    UnicodeText,
    RegEditHexData,
    Raw
};

// One format a paste or drop can take: the MIME type as offered, the name the format selection dialog
// shows and how it is converted.
struct THexClipFormat {
    std::string Mime;
    std::string Name;
    THexClipFormatKind Kind = THexClipFormatKind::Raw;

    // Any format but the editor's own and the file list: more than one of these asks the user.
    [[nodiscard]] bool IsOther() const {
        return Kind != THexClipFormatKind::Private && Kind != THexClipFormatKind::FileList;
    }
    // A format whose text may be read as hex digits.
    [[nodiscard]] bool IsPlainText() const { return Kind == THexClipFormatKind::Text; }
    friend bool operator==(const THexClipFormat&, const THexClipFormat&) = default;
};

// What the conversion of text depends on.
struct THexClipReadOptions {
    bool AsHexText = false;
    bool SwapNibbles = false;
    bool UnicodeBigEndian = false;
};

// The formats a paste or drop accepts, in order of preference: the editor's own, the file list and,
// when other formats are supported, text, rich text, UTF-16 text, pictures, sound, registry hex data,
// HTML and plain binary data. MIME types compare without regard to case.
class THexClipFormats {
public:
    // The accepted formats among `offered`, best first; one entry per kind of data even when a program
    // offers it under several aliases.
    [[nodiscard]] static std::vector<THexClipFormat> Accepted(const std::vector<std::string>& offered,
                                                              bool supportsOther);
    // The other formats (see IsOther) of a list.
    [[nodiscard]] static std::vector<THexClipFormat> Others(const std::vector<THexClipFormat>& formats);
    // The bytes a format's raw data stands for; empty when it holds none (a damaged private blob).
    // The file list is not converted here: see BytesOfFiles.
    [[nodiscard]] static std::vector<uint8_t> BytesOf(THexClipFormatKind kind, std::string_view raw,
                                                      const THexClipReadOptions& options);
    // The data of a dropped or pasted file list: the whole content of the first file (the others are
    // ignored), or with `link` the file names, each followed by a line break. A file that cannot be read
    // or is too large for the editor raises EHexEditor naming it.
    [[nodiscard]] static std::vector<uint8_t> BytesOfFiles(const std::vector<std::string>& paths, bool link);
};
