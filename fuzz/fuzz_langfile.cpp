// fuzz-libs: applang
// Reads random bytes as a language file and applies every value as a font text. Parsing may only fail
// with a clean std::runtime_error; what it gives must be valid UTF-8 that survives being written out
// and read back unchanged, and a font text can only set attributes inside their ranges.

#include "TLangFont.h"
#include "TLanguageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void Check(bool Condition) {
    if (!Condition)
        std::abort();
}

bool ValidUtf8(std::string_view Text) {
    for (size_t i = 0; i < Text.size();) {
        const auto lead = static_cast<unsigned char>(Text[i]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > Text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(Text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The file as a writer would save it: every value quoted, so blanks and quotes around it survive.
std::string Write(const TLanguageFile& File) {
    std::string text;
    for (const auto& section : File.Sections()) {
        text += "[" + section.Name + "]\n";
        for (const auto& entry : section.Entries)
            text += entry.Key + "=\"" + entry.Value + "\"\n";
    }
    return text;
}

void CheckFont(std::string_view FontText) {
    TLangFont font;
    (void)font.Apply(FontText);
    Check(!font.Size || (*font.Size >= 1 && *font.Size <= 512));
    Check(!font.Style || *font.Style <= 15u);
    Check(!font.Pitch || (*font.Pitch >= TLangFont::DefaultPitch && *font.Pitch <= TLangFont::FixedPitch));
    Check(!font.Charset || (*font.Charset >= 0 && *font.Charset <= 255));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    TLanguageFile file;
    try {
        file = TLanguageFile::Parse(bytes);
    } catch (const std::runtime_error&) {
        return 0; // too many entries
    }
    size_t entries = 0;
    for (const auto& section : file.Sections()) {
        Check(ValidUtf8(section.Name));
        Check(section.Name.find('\n') == std::string::npos && section.Name.find(']') == std::string::npos);
        for (const auto& entry : section.Entries) {
            ++entries;
            Check(!entry.Key.empty() && ValidUtf8(entry.Key) && ValidUtf8(entry.Value));
            Check(entry.Key.find('=') == std::string::npos && entry.Key.find('\n') == std::string::npos);
            Check(entry.Value.find('\n') == std::string::npos);
            CheckFont(entry.Value);
        }
    }
    Check(entries <= TLanguageFile::MaxEntries);
    CheckFont(bytes);

    const TLanguageFile again = TLanguageFile::Parse(Write(file));
    Check(again.Sections().size() == file.Sections().size());
    for (size_t s = 0; s < file.Sections().size(); ++s) {
        const auto& before = file.Sections()[s];
        const auto& after = again.Sections()[s];
        Check(after.Name == before.Name && after.Entries.size() == before.Entries.size());
        for (size_t e = 0; e < before.Entries.size(); ++e)
            Check(after.Entries[e].Key == before.Entries[e].Key &&
                  after.Entries[e].Value == before.Entries[e].Value);
    }
    return 0;
}
