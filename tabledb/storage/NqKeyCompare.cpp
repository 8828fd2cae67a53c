/*
 * Compares two decoded field values to order index keys, and renders a value as text for messages.
 * Strings and blobs are turned into wide text and, for a partial match, the stored text is cut to
 * the key's length. For a case-insensitive index both texts are case-folded, then they are
 * collated with the given locale. Float, currency and date-time values compare as doubles read
 * from eight slot bytes. The remaining types compare as the integers SlotInteger reads, after a
 * length check.
 */
#include "NqKeyCompare.h"

#include "FilterText.h"
#include "NqAnsiCodePage.h"
#include "NqSlotCodec.h"

#include <cstring>

namespace nqkey_detail {
namespace {

// Text blobs carry no terminating NUL, so ValueUtf8 converts every byte of their content.
bool IsTextBlob(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob;
}

// The value's characters as UTF-8.
std::string ValueUtf8(const TNqFieldDef& def, const TBytes& value) {
    // String slots end at the first NUL inside the buffer, text blobs use all their bytes, and
    // other types are passed through as raw bytes without code-page conversion.
    const auto* chars = reinterpret_cast<const char*>(value.data());
    if (IsStringFieldType(def.FieldType))
        return TNqAnsiCodePage::ToUtf8(std::string_view(chars, strnlen(chars, value.size())));
    if (IsTextBlob(def.FieldType))
        return TNqAnsiCodePage::ToUtf8(std::string_view(chars, value.size()));
    return std::string(chars, value.size());
}

double SlotDouble(const TBytes& value) {
    // A value shorter than eight bytes compares as 0 instead of being read past its end.
    if (value.size() < 8)
        return 0;
    const std::uint64_t bits = GetLE64(value.data());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareTexts(const TNqFieldDef& def, const TBytes& key, const TBytes& stored, const TCompareRule& rule,
                 locale_t locale) {
    std::wstring a, b;
    filter_detail::DecodeUtf8(ValueUtf8(def, key), a);
    filter_detail::DecodeUtf8(ValueUtf8(def, stored), b);
    // The stored text is cut before case folding, so with Partial a stored 'Smithson' against the
    // key 'Smith' compares as 'Smith' and gives 0. A stored text shorter than the key is left
    // whole.
    if (rule.Partial && b.size() > a.size())
        b.resize(a.size());
    if (rule.CaseInsensitive) {
        filter_detail::FoldCase(a, locale);
        filter_detail::FoldCase(b, locale);
    }
    const auto order = filter_detail::CollateTexts(a, b, locale);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

int CompareFieldValues(const TNqFieldDef& def, const TBytes& key, const TBytes& stored,
                       const TCompareRule& rule, locale_t locale) {
    const TFieldType type = def.FieldType;
    if (IsStringFieldType(type) || IsBlobFieldType(type))
        return CompareTexts(def, key, stored, rule, locale);
    if (type == ftFloat || type == ftCurrency || type == ftDateTime)
        return Order(SlotDouble(key), SlotDouble(stored));
    // A buffer shorter than the slot is never read, and the shorter buffer sorts first: sizes 2
    // and 4 give -1.
    if (key.size() < static_cast<std::size_t>(def.SlotSize) ||
        stored.size() < static_cast<std::size_t>(def.SlotSize))
        return Order(key.size(), stored.size());
    return Order(SlotInteger(def, key.data()), SlotInteger(def, stored.data()));
}

std::string ValueText(const TNqFieldDef& def, const TBytes& value) {
    if (IsStringFieldType(def.FieldType) || IsBlobFieldType(def.FieldType))
        return ValueUtf8(def, value);
    if (value.size() < static_cast<std::size_t>(def.SlotSize))
        return {};
    return SlotText(def, value.data());
}

} // namespace nqkey_detail
