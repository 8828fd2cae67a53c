#pragma once

#include "THexTypes.h"

#include <array>
#include <cstdint>

// A character set of the character field: how a data byte is shown (data to display) and how a
// typed or searched character is turned back into a data byte (display to data). Display characters
// are Unicode; 0 means the byte has no character (it is shown masked).
class THexTranslation {
public:
    explicit THexTranslation(THexTranslationKind kind = THexTranslationKind::tkAsIs);

    [[nodiscard]] THexTranslationKind Kind() const { return Kind_; }
    [[nodiscard]] char16_t ToDisplay(uint8_t byte) const { return ToDisplay_[byte]; }
    // The data byte for a display character, or -1 when the character set has none.
    [[nodiscard]] int ToData(char16_t ch) const;

    // The custom translation's table pair (data to display, display to data for characters 0..255,
    // 0xFFFF in the second table for "no byte"). Only a tkCustom translation takes tables.
    void SetCustomTables(const std::array<char16_t, 256>& toDisplay, const std::array<char16_t, 256>& toData);

    [[nodiscard]] static const char* LongName(THexTranslationKind kind);
    [[nodiscard]] static const char* ShortName(THexTranslationKind kind);

private:
    THexTranslationKind Kind_;
    std::array<char16_t, 256> ToDisplay_{};
    std::array<int16_t, 256> ToDataLow_{}; // display characters 0..255
};
