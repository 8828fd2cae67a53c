#include "CliJson.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at Text[At], 0 when the bytes there are not one.
size_t Utf8Length(std::string_view Text, size_t At) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(Text[i]); };
    const unsigned char lead = byte(At);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (At + length > Text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(At + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(At + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string TJsonObject::Quote(std::string_view Text) {
    std::string quoted = "\"";
    for (size_t i = 0; i < Text.size();) {
        const char c = Text[i];
        const size_t length = Utf8Length(Text, i);
        if (length == 0) {
            quoted += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            quoted.append(Text.substr(i, length));
        } else if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
        i += length;
    }
    return quoted + "\"";
}

TJsonObject& TJsonObject::AddMember(std::string_view Key, const std::string& Value) {
    if (!Members.empty())
        Members += ',';
    Members += Quote(Key) + ":" + Value;
    return *this;
}

TJsonObject& TJsonObject::Add(std::string_view Key, std::string_view Text) {
    return AddMember(Key, Quote(Text));
}

TJsonObject& TJsonObject::Add(std::string_view Key, int64_t Number) {
    return AddMember(Key, std::to_string(Number));
}

TJsonObject& TJsonObject::Add(std::string_view Key, bool Value) {
    return AddMember(Key, Value ? "true" : "false");
}

TJsonObject& TJsonObject::Add(std::string_view Key, const std::vector<std::string>& Texts) {
    std::string array = "[";
    for (const auto& text : Texts)
        array += (array.size() > 1 ? "," : "") + Quote(text);
    return AddMember(Key, array + "]");
}

TJsonObject& TJsonObject::Add(std::string_view Key, const TJsonObject& Object) {
    return AddMember(Key, Object.Text());
}

TJsonObject& TJsonObject::Add(std::string_view Key, const std::vector<TJsonObject>& Objects) {
    std::string array = "[";
    for (const auto& object : Objects)
        array += (array.size() > 1 ? "," : "") + object.Text();
    return AddMember(Key, array + "]");
}

std::string HexByte(unsigned Value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", Value);
    return text;
}
