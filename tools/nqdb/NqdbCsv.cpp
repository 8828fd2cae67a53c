#include "NqdbCsv.h"

#include <stdexcept>

std::vector<TCsvRow> ParseCsv(std::string_view text) {
    std::vector<TCsvRow> rows;
    TCsvRow row;
    std::string field;
    bool quoted = false, fieldStarted = false;
    int line = 1, quoteLine = 0;
    row.Line = 1;
    auto endField = [&] {
        row.Fields.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        if (!row.Fields.empty() || fieldStarted || !field.empty()) {
            endField();
            rows.push_back(std::move(row));
        }
        row = TCsvRow{};
        row.Line = line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = fieldStarted = true;
            quoteLine = line;
        } else if (c == ',') {
            endField();
            fieldStarted = true;
        } else if (c == '\n') {
            ++line;
            endRow();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (quoted)
        throw std::runtime_error("line " + std::to_string(quoteLine) +
                                 ": quoted field without its closing quote");
    endRow();
    return rows;
}

TBytes HexBytes(std::string_view text) {
    auto digit = [&](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::runtime_error("'" + std::string(text) + "' is not hexadecimal bytes");
    };
    if (text.size() % 2 != 0)
        throw std::runtime_error("'" + std::string(text) + "' is not hexadecimal bytes");
    TBytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return bytes;
}
