#include "BufferFileName.h"

namespace {

std::vector<std::string_view> Split(std::string_view Text, char Separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = Text.find(Separator, start);
        parts.push_back(
            Text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

bool IsIntelHexFileName(std::string_view FileName) {
    const size_t dot = FileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = FileName.substr(dot);
    if (extension.size() != 4)
        return false;
    const char* expected = ".hex";
    for (size_t i = 0; i < 4; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != expected[i])
            return false;
    }
    return true;
}

std::vector<TFileFilterEntry> SplitFileFilter(std::string_view Filter) {
    std::vector<TFileFilterEntry> entries;
    const std::vector<std::string_view> parts = Split(Filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilterEntry entry{std::string(parts[i]), {}};
        for (std::string_view pattern : Split(parts[i + 1], ';'))
            if (!pattern.empty())
                entry.Patterns.emplace_back(pattern);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string QtFileFilter(std::string_view Filter) {
    std::string result;
    for (const TFileFilterEntry& entry : SplitFileFilter(Filter)) {
        std::string description = entry.Description;
        const size_t open = description.rfind('(');
        if (open != std::string::npos && description.back() == ')')
            description.erase(open);
        while (!description.empty() && description.back() == ' ')
            description.pop_back();
        std::string patterns;
        // "*.*" lists only names with a dot on Linux; a dump called "flash" must show too.
        for (const std::string& pattern : entry.Patterns)
            patterns += (patterns.empty() ? "" : " ") + (pattern == "*.*" ? std::string("*") : pattern);
        if (!result.empty())
            result += ";;";
        result += description + " (" + patterns + ")";
    }
    return result;
}
