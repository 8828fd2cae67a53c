#pragma once

#include <map>
#include <string>

// A parsed INI text: sections of key = value lines. Section and key names are matched without regard
// to case; ';' and '#' start comment lines. Duplicate keys keep the last value.
class TIniText {
public:
    // Throws std::runtime_error naming the line when a line is neither a section, a key nor a comment.
    explicit TIniText(const std::string& text);

    [[nodiscard]] const std::map<std::string, std::map<std::string, std::string>>& Sections() const {
        return sections_;
    }

private:
    // Lower-cased section name -> lower-cased key -> trimmed value.
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

[[nodiscard]] std::string LowerAscii(std::string text);
