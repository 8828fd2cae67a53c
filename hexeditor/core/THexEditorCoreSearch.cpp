// Searching the editor's data for a byte or text pattern.
#include "HexAnsiText.h"
#include "THexBusyCursor.h"
#include "THexEditorCore.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>
#include <wctype.h>

namespace {

// Lower-casing of single characters by the platform's Unicode tables, whatever the program's locale.
char16_t LowerChar(char16_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const wint_t lower = utf8 ? towlower_l(c, utf8) : std::towlower(c);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

// Boyer-Moore-Horspool over the bytes mapped through `map`: the first p in [start, lastStart] where the
// mapped bytes p..p+m-1 equal the pattern, or -1.
template <bool Mapped>
int SearchWindow(const uint8_t* data, const std::vector<uint8_t>& pattern,
                 const std::array<uint8_t, 256>& map, const std::array<int, 256>& shift, int64_t start,
                 int64_t lastStart, int64_t& next) {
    const auto m = static_cast<int64_t>(pattern.size());
    const uint8_t lastUnit = pattern[static_cast<size_t>(m - 1)];
    int64_t i = start;
    while (i <= lastStart) {
        const uint8_t tail = Mapped ? map[data[i + m - 1]] : data[i + m - 1];
        if (tail == lastUnit) {
            int64_t j = m - 2;
            while (j >= 0 && (Mapped ? map[data[i + j]] : data[i + j]) == pattern[static_cast<size_t>(j)])
                --j;
            if (j < 0)
                return static_cast<int>(i);
        }
        i += shift[tail];
    }
    next = i;
    return -1;
}

} // namespace

std::u16string THexEditorCore::BuildSearchPattern(std::u16string_view text, bool ignoreCase,
                                                  bool convertText) {
    if (text.empty())
        return {};
    std::u16string chars(text);
    if (ignoreCase)
        for (char16_t& c : chars)
            c = LowerChar(c);
    const bool translated = Translation_.Kind() != THexTranslationKind::tkAsIs;
    RebuildCompareTables();
    std::u16string pattern;
    if (convertText && UnicodeChars_) {
        pattern.reserve(chars.size() * 2);
        for (char16_t c : chars) {
            const char16_t unit = UnicodeBigEndian_ ? static_cast<char16_t>((c >> 8) | (c << 8)) : c;
            pattern.push_back(unit & 0xFF);
            pattern.push_back(unit >> 8);
        }
    } else if (convertText && translated) {
        // A character the data's character set cannot hold can never be found.
        for (char16_t c : chars) {
            const int byte = Translation_.ToData(c);
            pattern.push_back(byte >= 0 ? static_cast<char16_t>(byte) : char16_t{0xFFFF});
        }
    } else if (convertText) {
        // What typing the character would have written: Latin-1 as it is, any other character in the
        // code page's bytes (a double-byte character is two), none of them when it has no bytes there.
        // Those bytes are compared as the data's bytes are, folded when case is ignored.
        for (char16_t c : chars) {
            if (c < 256) {
                pattern.push_back(c);
                continue;
            }
            const std::string bytes = AnsiBytesOf(c);
            if (bytes.empty())
                pattern.push_back(char16_t{0xFFFF});
            for (const char b : bytes) {
                const auto byte = static_cast<uint8_t>(b);
                pattern.push_back(ignoreCase ? FoldedTable_[byte] : byte);
            }
        }
    } else {
        pattern = chars;
    }
    return pattern;
}

void THexEditorCore::RebuildCompareTables() {
    const bool translated = Translation_.Kind() != THexTranslationKind::tkAsIs;
    for (int b = 0; b < 256; ++b) {
        ExactTable_[b] = static_cast<uint16_t>(b);
        int folded = b;
        if (translated) {
            const char16_t shown = Translation_.ToDisplay(static_cast<uint8_t>(b));
            if (shown != 0) {
                const int back = Translation_.ToData(LowerChar(shown));
                if (back >= 0)
                    folded = back;
            }
        } else {
            const char16_t lower = LowerChar(static_cast<char16_t>(b));
            if (lower < 256)
                folded = lower;
        }
        FoldedTable_[b] = static_cast<uint16_t>(folded);
    }
}

int THexEditorCore::FindBytes(const char16_t* pattern, int count, bool ignoreCase, int lastPosition,
                              int startPosition) {
    const int length = DataLength();
    lastPosition = std::min(lastPosition, length - 1);
    startPosition = std::max(startPosition, 0);
    if (count <= 0 || pattern == nullptr ||
        static_cast<int64_t>(startPosition) + count > int64_t{lastPosition} + 1)
        return -1;
    // A unit above 255 never matches a byte.
    std::vector<uint8_t> units(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (pattern[i] > 0xFF)
            return -1;
        units[static_cast<size_t>(i)] = static_cast<uint8_t>(pattern[i]);
    }
    THexBusyCursor busy;

    std::array<uint8_t, 256> map{};
    bool identity = true;
    for (int b = 0; b < 256; ++b) {
        map[b] = static_cast<uint8_t>(ignoreCase ? FoldedTable_[b] : ExactTable_[b]);
        identity = identity && map[b] == b;
    }
    std::array<int, 256> shift{};
    shift.fill(count);
    for (int j = 0; j + 1 < count; ++j)
        shift[units[static_cast<size_t>(j)]] = count - 1 - j;

    const bool progress = FindProgress_ && OnProgress;
    // About 500 progress calls per pass over the data.
    const int64_t step = progress ? std::max(1, length / 500) : int64_t{length} + 1;
    const int64_t lastStart = int64_t{lastPosition} - count + 1;
    int64_t p = startPosition;
    while (p <= lastStart) {
        if (progress) {
            bool cancel = false;
            const int percent = static_cast<int>((p * 100 + length / 2) / length);
            OnProgress(*this, THexProgressKind::pkFind, DocumentName_, percent, cancel);
            if (cancel)
                return -1;
        }
        const int64_t windowEnd = std::min(lastStart, p + step - 1);
        int64_t next = windowEnd + 1;
        const int found = identity ? SearchWindow<false>(Data(), units, map, shift, p, windowEnd, next)
                                   : SearchWindow<true>(Data(), units, map, shift, p, windowEnd, next);
        if (found >= 0)
            return found;
        p = next;
    }
    return -1;
}
