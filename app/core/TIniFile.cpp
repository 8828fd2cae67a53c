#include "TIniFile.h"
#include "AsciiText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string Trim(const std::string& Text) {
    return std::string(ascii::Trim(Text, " \t\r"));
}

// The section a line opens, if it opens one.
std::optional<std::string> SectionOf(const std::string& Line) {
    const std::string trimmed = Trim(Line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// The key and value of a key=value line.
std::optional<std::pair<std::string, std::string>> EntryOf(const std::string& Line) {
    const std::string trimmed = Trim(Line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[')
        return std::nullopt;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    std::string value = Trim(trimmed.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::make_pair(Trim(trimmed.substr(0, equals)), value);
}

// Calls Visit(key, value, line index) for every entry of Section.
template <typename Fn>
void ForEachEntry(const std::vector<std::string>& Lines, const std::string& Section, Fn Visit) {
    bool inSection = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (auto section = SectionOf(Lines[i])) {
            inSection = ascii::SameText(*section, Section);
            continue;
        }
        if (!inSection)
            continue;
        if (auto entry = EntryOf(Lines[i]))
            if (!Visit(entry->first, entry->second, i))
                return;
    }
}

void WriteFile(const std::string& Path, const std::vector<std::string>& Lines) {
    if (access(Path.c_str(), F_OK) == 0 && access(Path.c_str(), W_OK) != 0)
        throw std::runtime_error("Unable to write to " + Path); // a read-only file stays as it is
    std::string text;
    for (const auto& line : Lines)
        text += line + "\n";
    // Write a new copy and move it over the old one, so a failure never leaves half a file.
    const std::string temporary = Path + ".tmp";
    bool written = false;
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        written = (std::fflush(file) == 0) && written;
        written = (std::fclose(file) == 0) && written;
        written = written && std::rename(temporary.c_str(), Path.c_str()) == 0;
        if (!written)
            std::remove(temporary.c_str());
    }
    if (!written && access(Path.c_str(), W_OK) == 0) {
        // The folder refuses new files but the file itself may be written in place.
        if (std::FILE* file = std::fopen(Path.c_str(), "wb")) {
            written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            written = (std::fclose(file) == 0) && written;
        }
    }
    if (!written)
        throw std::runtime_error("Unable to write to " + Path);
}

} // namespace

std::vector<std::string> TIniFile::ReadLines() const {
    std::vector<std::string> lines;
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        return lines;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > MaxFileSize)
        return lines;
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
    std::optional<std::string> found;
    ForEachEntry(ReadLines(), Section, [&](const std::string& key, const std::string& value, size_t) {
        if (!ascii::SameText(key, Key))
            return true;
        found = value;
        return false;
    });
    return found.value_or(Default);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int Default) const {
    const std::string text = ReadString(Section, Key, "");
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return Default;
    return value;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& Section) const {
    const auto lines = ReadLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        auto section = SectionOf(line);
        return section && ascii::SameText(*section, Section);
    });
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
    std::vector<std::string> keys;
    ForEachEntry(ReadLines(), Section, [&](const std::string& key, const std::string&, size_t) {
        keys.push_back(key);
        return true;
    });
    return keys;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    auto lines = ReadLines();
    const std::string entry = Key + "=" + Value;
    std::optional<size_t> existing;
    ForEachEntry(lines, Section, [&](const std::string& key, const std::string&, size_t index) {
        if (!ascii::SameText(key, Key))
            return true;
        existing = index;
        return false;
    });
    if (existing) {
        lines[*existing] = entry;
    } else {
        // After the last non-blank line of the section, or in a new section at the end.
        std::optional<size_t> sectionEnd;
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (auto section = SectionOf(lines[i])) {
                inSection = ascii::SameText(*section, Section);
                if (inSection)
                    sectionEnd = i;
                continue;
            }
            if (inSection && !Trim(lines[i]).empty())
                sectionEnd = i;
        }
        if (sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd) + 1, entry);
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.emplace_back();
            lines.push_back("[" + Section + "]");
            lines.push_back(entry);
        }
    }
    WriteFile(FileName, lines);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}
