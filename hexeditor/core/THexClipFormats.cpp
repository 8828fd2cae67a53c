#include "THexClipFormats.h"

#include "AsciiText.h"
#include "EHexEditor.h"
#include "HexClipData.h"
#include "HexConversions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <limits>

namespace {

struct TFormatEntry {
    std::array<const char*, 3> Mimes; // aliases; unused slots are null
    const char* Name;
    THexClipFormatKind Kind;
    bool Other;
};

using K = THexClipFormatKind;

// In order of preference.
constexpr TFormatEntry FormatTable[] = {
    {{HexPrivateMime}, "THexEditorEx Clipboard Format", K::Private, false},
    {{HexFileListMime}, "File List", K::FileList, false},
    {{"text/plain", "text/plain;charset=utf-8"}, "Text", K::Text, true},
    {{"text/rtf", "application/rtf"}, "Rich Text Format", K::MarkupText, true},
    {{"text/plain;charset=utf-16"}, "Unicode Text", K::UnicodeText, true},
    {{"image/bmp", "image/x-bmp"}, "Bitmap Picture", K::Raw, true},
    {{"image/png"}, "image/png", K::Raw, true},
    {{"image/tiff"}, "Tagged Image File Format (TIFF) Picture", K::Raw, true},
    {{"image/jpeg"}, "image/jpeg", K::Raw, true},
    {{"audio/wav", "audio/x-wav"}, "Wave Audio", K::Raw, true},
    {{HexRegEditMime}, "RegEdit_HexData", K::RegEditHexData, true},
    {{"text/html"}, "HTML Format", K::MarkupText, true},
    {{HexFileContentsMime}, "Binary Data", K::Raw, true},
};

} // namespace

std::vector<THexClipFormat> THexClipFormats::Accepted(const std::vector<std::string>& offered,
                                                      bool supportsOther) {
    std::vector<THexClipFormat> accepted;
    for (const TFormatEntry& entry : FormatTable) {
        if (entry.Other && !supportsOther)
            continue;
        for (const char* mime : entry.Mimes) {
            if (mime == nullptr)
                break;
            const auto found = std::find_if(offered.begin(), offered.end(), [&](const std::string& name) {
                return ascii::SameText(name, mime);
            });
            if (found != offered.end()) {
                accepted.push_back({*found, entry.Name, entry.Kind});
                break;
            }
        }
    }
    return accepted;
}

std::vector<THexClipFormat> THexClipFormats::Others(const std::vector<THexClipFormat>& formats) {
    std::vector<THexClipFormat> others;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(others),
                 [](const THexClipFormat& format) { return format.IsOther(); });
    return others;
}

std::vector<uint8_t> THexClipFormats::BytesOf(THexClipFormatKind kind, std::string_view raw,
                                              const THexClipReadOptions& options) {
    switch (kind) {
    case K::Private:
        return ParsePrivateClipData(raw);
    case K::RegEditHexData:
        return ParseRegEditHexData(raw);
    case K::Text:
        if (options.AsHexText)
            return HexTextToBytes(raw.substr(0, raw.find('\0')), options.SwapNibbles);
        return TextClipBytes(raw);
    case K::MarkupText:
        return TextClipBytes(raw);
    case K::UnicodeText:
        return Utf16ClipBytes(raw, options.UnicodeBigEndian);
    case K::FileList:
        return {};
    case K::Raw:
        break;
    }
    const auto* begin = reinterpret_cast<const uint8_t*>(raw.data());
    return {begin, begin + raw.size()};
}

std::vector<uint8_t> THexClipFormats::BytesOfFiles(const std::vector<std::string>& paths, bool link) {
    std::vector<uint8_t> data;
    if (link) {
        for (const std::string& path : paths) {
            data.insert(data.end(), path.begin(), path.end());
            data.push_back('\n');
        }
        return data;
    }
    if (paths.empty())
        return data;
    const std::string& path = paths.front();
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw EHexEditor(hexdetail::FormatMessage("Cannot open file %s", path.c_str()));
    const std::streamoff size = file.tellg();
    if (size < 0 || size > std::numeric_limits<int>::max())
        throw EHexEditor(hexdetail::FormatMessage("File %s is too large", path.c_str()));
    data.resize(static_cast<size_t>(size));
    file.seekg(0);
    if (size > 0 && !file.read(reinterpret_cast<char*>(data.data()), size))
        throw EHexEditor(hexdetail::FormatMessage("Cannot read file %s", path.c_str()));
    return data;
}
