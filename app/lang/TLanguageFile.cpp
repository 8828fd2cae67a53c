/*
 * Reads a language file from disk within size limits, decodes its bytes to text and splits that
 * text line by line into sections and entries, which Find then searches. Load checks the file and
 * its size, reads it and hands the bytes to Parse. Any std::runtime_error from Parse is thrown
 * again with the file's path in front.
 */
#include "TLanguageFile.h"

#include "AsciiText.h"
#include "LangFileDecoding.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

TLanguageFile TLanguageFile::Parse(std::string_view Bytes) {
    const std::string text = DecodeLanguageFileBytes(Bytes);
    TLanguageFile file;
    size_t entries = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = ascii::Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // The name lies between '[' and the first ']', trimmed, so "[ Main ]x" opens "Main". A
            // line with '[' but no ']' is skipped, and the entries after it go to the previous
            // section.
            if (close != std::string_view::npos)
                file.FSections.push_back({std::string(ascii::Trim(line.substr(1, close - 1))), {}});
            continue;
        }
        const auto equals = line.find('=');
        // The line is split at the first '=', so "a=b=c" gives key "a" and value "b=c".
        if (equals == std::string_view::npos || file.FSections.empty())
            continue;
        const std::string_view key = ascii::Trim(line.substr(0, equals));
        std::string_view value = ascii::Trim(line.substr(equals + 1));
        if (key.empty())
            continue;
        // Quotes are removed only when the first and last characters are the same quote and there
        // are at least two characters. A lone '"' stays as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Only accepted entries count, and the count rises before the push, so the 65537th entry
        // throws.
        if (++entries > MaxEntries)
            throw std::runtime_error("too many entries (more than " + std::to_string(MaxEntries) + ")");
        file.FSections.back().Entries.push_back({std::string(key), std::string(value)});
    }
    return file;
}

TLanguageFile TLanguageFile::Load(const std::string& Path) {
    const auto fail = [&](const std::string& Why) {
        throw std::runtime_error("Cannot read language file " + Path + ": " + Why);
    };
    std::error_code error;
    if (!std::filesystem::is_regular_file(Path, error))
        fail("no such file");
    const auto size = std::filesystem::file_size(Path, error);
    if (error)
        fail(error.message());
    if (size > MaxFileSize)
        fail("larger than " + std::to_string(MaxFileSize) + " bytes");
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        fail("cannot open it");
    // Read at most one byte beyond the limit, in case the file grew since its size was taken.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    // The buffer holds size+1 bytes, and gcount then shrinks the string to the bytes actually
    // read.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        fail("read error");
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > MaxFileSize)
        fail("larger than " + std::to_string(MaxFileSize) + " bytes");
    try {
        return Parse(bytes);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    // fail always throws, but the lambda is not declared as never returning, so this return gives
    // every path a value.
    return {};
}

std::optional<std::string> TLanguageFile::Find(std::string_view Section, std::string_view Key) const {
    // Every section with a matching name is searched in file order, so a name that appears twice
    // is looked up in both, and the first matching key wins.
    for (const auto& section : FSections) {
        if (!ascii::SameText(section.Name, Section))
            continue;
        for (const auto& entry : section.Entries)
            if (ascii::SameText(entry.Key, Key))
                return entry.Value;
    }
    return std::nullopt;
}
