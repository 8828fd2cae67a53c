#include "FormatText.h"

std::string FormatText(const std::string& Format, const std::vector<TFormatArgument>& Arguments) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < Format.size(); ++i) {
        const char c = Format[i];
        if (c != '%' || i + 1 >= Format.size()) {
            out += c;
            continue;
        }
        const char directive = Format[i + 1];
        if (directive == '%') {
            out += '%';
            ++i;
            continue;
        }
        if ((directive != 's' && directive != 'd') || next >= Arguments.size()) {
            out += c;
            continue;
        }
        const auto& argument = Arguments[next++];
        if (const auto* text = std::get_if<std::string>(&argument))
            out += *text;
        else
            out += std::to_string(std::get<int64_t>(argument));
        ++i;
    }
    return out;
}
