/*
 * Decodes UTF-8 into wide text and compares it under a locale. DecodeAt is the one decoder used by
 * DecodeUtf8 and Utf8CharAt. Utf8Length and Utf8Offset count only lead bytes and do not decode.
 * CollateTexts and MatchesLike compare decoded text through wcscoll_l. FoldCase lower-cases each
 * character one for one, so the length is unchanged.
 */
#include "FilterText.h"
#include "AsciiText.h"

#include <cwchar>
#include <cwctype>

namespace filter_detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

// Decodes one character at Text[Pos]; Length receives the bytes it took (at least 1).
char32_t DecodeAt(std::string_view Text, std::size_t Pos, std::size_t& Length) {
    // Length stays 1 on a bad lead byte or a truncated sequence, so decoding resumes at the next
    // byte. A complete but invalid sequence is consumed whole.
    const auto Lead = static_cast<unsigned char>(Text[Pos]);
    Length = 1;
    if (Lead < 0x80)
        return Lead;
    std::size_t Need = 0;
    char32_t Code = 0;
    char32_t Minimum = 0;
    if ((Lead & 0xE0) == 0xC0) {
        Need = 1, Code = Lead & 0x1F, Minimum = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Need = 2, Code = Lead & 0x0F, Minimum = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Need = 3, Code = Lead & 0x07, Minimum = 0x10000;
    } else {
        return kReplacement;
    }
    // The lead byte needs Need bytes after it. A three-byte lead with only one byte remaining
    // fails.
    if (Text.size() - Pos <= Need)
        return kReplacement;
    for (std::size_t i = 1; i <= Need; ++i) {
        const auto Byte = static_cast<unsigned char>(Text[Pos + i]);
        if (!IsContinuation(Byte))
            return kReplacement;
        Code = (Code << 6) | (Byte & 0x3F);
    }
    Length = Need + 1;
    // Replaces overlong forms, such as C0 80 decoding to 0 below Minimum 0x80, as well as
    // surrogates and values beyond U+10FFFF.
    if (Code < Minimum || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return kReplacement;
    return Code;
}

bool CharsEqual(wchar_t A, wchar_t B, locale_t Locale) {
    if (A == B)
        return true;
    // Two different ASCII characters never match, which skips the collation call. Any other pair
    // matches when the locale collates them equal.
    if (A < 0x80 && B < 0x80)
        return false;
    const wchar_t Left[2] = {A, 0};
    const wchar_t Right[2] = {B, 0};
    return wcscoll_l(Left, Right, Locale) == 0;
}

} // namespace

void DecodeUtf8(std::string_view Text, std::wstring& Out) {
    Out.clear();
    for (std::size_t Pos = 0; Pos < Text.size();) {
        std::size_t Length = 0;
        Out.push_back(static_cast<wchar_t>(DecodeAt(Text, Pos, Length)));
        Pos += Length;
    }
}

std::string Utf8CharAt(std::string_view Text, std::size_t Pos) {
    std::size_t Length = 0;
    // A U+FFFD actually present in the text has Length 3 and keeps its own bytes. Replacement
    // bytes are returned only when a single byte was consumed.
    if (DecodeAt(Text, Pos, Length) == kReplacement && Length == 1)
        return "\xEF\xBF\xBD";
    return std::string(Text.substr(Pos, Length));
}

std::size_t Utf8Length(std::string_view Text) {
    std::size_t Count = 0;
    for (char Byte : Text)
        if (!IsContinuation(static_cast<unsigned char>(Byte)))
            ++Count;
    return Count;
}

std::size_t Utf8Offset(std::string_view Text, std::size_t Index) {
    std::size_t Seen = 0;
    // For "aéb", where é takes two bytes, Index 2 gives offset 3, and any Index of 3 or more gives
    // 4, the end.
    for (std::size_t Pos = 0; Pos < Text.size(); ++Pos) {
        if (IsContinuation(static_cast<unsigned char>(Text[Pos])))
            continue;
        if (Seen == Index)
            return Pos;
        ++Seen;
    }
    return Text.size();
}

void FoldCase(std::wstring& Text, locale_t Locale) {
    for (wchar_t& Char : Text)
        Char = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(Char), Locale));
}

std::weak_ordering CollateTexts(const std::wstring& A, const std::wstring& B, locale_t Locale) {
    if (A == B)
        return std::weak_ordering::equivalent;
    // wcscoll stops at a NUL, so texts that hold one (blob contents may) compare piece by piece.
    std::size_t StartA = 0;
    std::size_t StartB = 0;
    while (true) {
        const int Result = wcscoll_l(A.c_str() + StartA, B.c_str() + StartB, Locale);
        if (Result != 0)
            return Result < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
        const std::size_t EndA = StartA + std::wcslen(A.c_str() + StartA);
        const std::size_t EndB = StartB + std::wcslen(B.c_str() + StartB);
        const bool MoreA = EndA < A.size();
        const bool MoreB = EndB < B.size();
        if (!MoreA || !MoreB)
            return MoreA == MoreB ? std::weak_ordering::equivalent
                                  : (MoreA ? std::weak_ordering::greater : std::weak_ordering::less);
        StartA = EndA + 1;
        StartB = EndB + 1;
    }
}

bool MatchesLike(const std::wstring& Value, const std::wstring& Pattern, locale_t Locale) {
    // Greedy matching that remembers the last %: linear memory, at most |Value| * |Pattern| steps.
    std::size_t P = 0;
    std::size_t V = 0;
    std::size_t StarP = std::wstring::npos;
    std::size_t StarV = 0;
    while (V < Value.size()) {
        // On a mismatch after a %, the % takes one more value character and matching retries. With
        // pattern "%b" and value "abb", the first b is matched and then undone, and the match
        // succeeds on the last b.
        if (P < Pattern.size() && Pattern[P] == L'%') {
            StarP = P++;
            StarV = V;
        } else if (P < Pattern.size() && (Pattern[P] == L'_' || CharsEqual(Pattern[P], Value[V], Locale))) {
            ++P;
            ++V;
        } else if (StarP != std::wstring::npos) {
            P = StarP + 1;
            V = ++StarV;
        } else {
            return false;
        }
    }
    // Trailing % signs match an empty rest of the value.
    while (P < Pattern.size() && Pattern[P] == L'%')
        ++P;
    return P == Pattern.size();
}

std::string AsciiUpper(std::string Text) {
    for (char& Char : Text)
        if (Char >= 'a' && Char <= 'z')
            Char = static_cast<char>(Char - 'a' + 'A');
    return Text;
}

std::string AsciiLower(std::string Text) {
    for (char& Char : Text)
        Char = ascii::Lower(Char);
    return Text;
}

std::string TrimBlanks(std::string_view Text, bool Start, bool End) {
    if (Start)
        Text = ascii::TrimStart(Text, ascii::IsControlOrSpace);
    if (End)
        Text = ascii::TrimEnd(Text, ascii::IsControlOrSpace);
    return std::string(Text);
}

} // namespace filter_detail
