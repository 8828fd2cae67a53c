#pragma once

#include <string>
#include <vector>

// An initialisation file with the Windows rules: sections and key=value lines, section and key names
// matched ignoring case, blanks around names and values ignored, lines starting with ';' are comments.
// Nothing is cached: every read looks at the file and every write goes to it at once, keeping every
// other line as it was. A missing file reads as empty and is created by the first write.
class TIniFile {
public:
    explicit TIniFile(std::string FileName) : FileName(std::move(FileName)) {}

    [[nodiscard]] const std::string& Path() const { return FileName; }

    [[nodiscard]] std::string ReadString(const std::string& Section, const std::string& Key,
                                         const std::string& Default) const;
    // Decimal text; the default when the key is missing or its text is not a number.
    [[nodiscard]] int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
    // Any non-zero integer is true.
    [[nodiscard]] bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;
    [[nodiscard]] bool SectionExists(const std::string& Section) const;
    [[nodiscard]] std::vector<std::string> ReadSection(const std::string& Section) const; // key names

    // Throws std::runtime_error("Unable to write to <path>") when the file cannot be written.
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, int Value);
    void WriteBool(const std::string& Section, const std::string& Key, bool Value);

    // Files larger than this are not read: they are not what the program writes.
    static constexpr size_t MaxFileSize = 4 * 1024 * 1024;

private:
    [[nodiscard]] std::vector<std::string> ReadLines() const;

    std::string FileName;
};
