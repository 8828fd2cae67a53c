#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One JSON object, written as one line: the machine-readable output of vellcrest-cli. Keys keep the
// order they were added in.
class TJsonObject {
public:
    TJsonObject& Add(std::string_view Key, std::string_view Text);
    TJsonObject& Add(std::string_view Key, const char* Text) { return Add(Key, std::string_view(Text)); }
    TJsonObject& Add(std::string_view Key, int64_t Number);
    TJsonObject& Add(std::string_view Key, int32_t Number) { return Add(Key, static_cast<int64_t>(Number)); }
    TJsonObject& Add(std::string_view Key, bool Value);
    TJsonObject& Add(std::string_view Key, const std::vector<std::string>& Texts);
    TJsonObject& Add(std::string_view Key, const TJsonObject& Object);
    TJsonObject& Add(std::string_view Key, const std::vector<TJsonObject>& Objects);

    [[nodiscard]] std::string Text() const { return "{" + Members + "}"; }

    // Text as a JSON string: quotes, backslashes and control characters escaped; bytes that are not
    // UTF-8 become U+FFFD, so that the line stays valid JSON whatever a file or database held.
    [[nodiscard]] static std::string Quote(std::string_view Text);

private:
    TJsonObject& AddMember(std::string_view Key, const std::string& Value);

    std::string Members;
};

// An identification byte or opcode as the text output writes it: "0xEF".
[[nodiscard]] std::string HexByte(unsigned Value);
