#include "IniText.h"

#include <stdexcept>

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

TIniText::TIniText(const std::string& text) {
    std::string section;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line = Trim(line.substr(3));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                throw std::runtime_error("line " + std::to_string(lineNumber) +
                                         ": malformed section header '" + line + "'");
            section = LowerAscii(Trim(line.substr(1, line.size() - 2)));
            sections_[section];
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            throw std::runtime_error("line " + std::to_string(lineNumber) +
                                     ": expected 'key = value', got '" + line + "'");
        if (section.empty())
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": key outside of any section");
        sections_[section][LowerAscii(Trim(line.substr(0, equals)))] = Trim(line.substr(equals + 1));
    }
}
