#pragma once

#include "NqBytes.h"

#include <cstdio>
#include <string>
#include <string_view>

[[nodiscard]] inline TBytes FromHex(std::string_view hex) {
    TBytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

[[nodiscard]] inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        out += buf;
    }
    return out;
}

template <typename TContainer>
[[nodiscard]] std::string ToHex(const TContainer& data) {
    return ToHex(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

[[nodiscard]] inline TBytes BytesOf(std::string_view text) {
    return TBytes(text.begin(), text.end());
}
