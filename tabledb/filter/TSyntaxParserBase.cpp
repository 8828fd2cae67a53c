#include "TSyntaxParserBase.h"

#include "AsciiText.h"
#include "EFilterError.h"
#include "FilterText.h"

namespace {

// Control characters and space are blank; bytes above 127, such as UTF-8 bytes, are not.
bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}
// '.', '[' and ']' are name characters, so "T.Name" is one Name token. A leading '[' starts a
// field name in NextToken instead.
bool IsNameChar(char C) {
    return IsLetter(C) || IsDigit(C) || C == '_' || C == '.' || C == '[' || C == ']';
}

} // namespace

void TSyntaxParserBase::SetText(std::string_view NewText) {
    Text.assign(NewText);
    Pos = 0;
    CurrentKind = TTokenKind::End;
    PreviousKind = TTokenKind::End;
    CurrentText.clear();
}

void TSyntaxParserBase::SkipBlanks() {
    while (Pos < Text.size() && IsBlank(Text[Pos]))
        ++Pos;
}

void TSyntaxParserBase::SkipBlanksAndComment() {
    SkipBlanks();
    // An unterminated comment reports its '/' as the invalid character.
    if (Text.compare(Pos, 2, "/*") == 0) {
        const std::size_t Close = Text.find("*/", Pos + 2);
        if (Close == std::string::npos)
            InvalidCharacter(Pos);
        Pos = Close + 2;
        SkipBlanks();
    }
}

void TSyntaxParserBase::InvalidCharacter(std::size_t At) const {
    throw EFilterError("Invalid filter expression character: '" + filter_detail::Utf8CharAt(Text, At) + "'");
}

void TSyntaxParserBase::NextToken() {
    PreviousKind = CurrentKind;
    CurrentText.clear();
    SkipBlanksAndComment();
    if (Pos >= Text.size()) {
        CurrentKind = TTokenKind::End;
        return;
    }
    const char C = Text[Pos];
    auto Operator = [this](TTokenKind Kind, std::size_t Length) {
        CurrentKind = Kind;
        CurrentText.assign(Text, Pos, Length);
        Pos += Length;
    };
    // At the last character Following is '\0', so a final '<' reads as Less.
    const char Following = Pos + 1 < Text.size() ? Text[Pos + 1] : '\0';
    switch (C) {
    case '\'':
        ReadString();
        return;
    case '[':
        ReadFieldName();
        return;
    case '(':
        return Operator(TTokenKind::OpenParen, 1);
    case ')':
        return Operator(TTokenKind::CloseParen, 1);
    case ',':
        return Operator(TTokenKind::Comma, 1);
    case '*':
        return Operator(TTokenKind::Star, 1);
    case '/':
        return Operator(TTokenKind::Slash, 1);
    case '+':
        return Operator(TTokenKind::Plus, 1);
    case '=':
        return Operator(TTokenKind::Equal, 1);
    case '<':
        if (Following == '=')
            return Operator(TTokenKind::LessEqual, 2);
        if (Following == '>')
            return Operator(TTokenKind::NotEqual, 2);
        return Operator(TTokenKind::Less, 1);
    case '>':
        if (Following == '=')
            return Operator(TTokenKind::GreaterEqual, 2);
        return Operator(TTokenKind::Greater, 1);
    // After an operand "A-1" gives Minus; after '=' or '(' the '-' starts a number, so "= -1" is
    // one Number token.
    case '-':
        switch (PreviousKind) {
        case TTokenKind::Name:
        case TTokenKind::FieldName:
        case TTokenKind::Number:
        case TTokenKind::String:
        case TTokenKind::CloseParen:
            return Operator(TTokenKind::Minus, 1);
        default:
            ReadNumber();
            return;
        }
    default:
        break;
    }
    if (IsDigit(C))
        return ReadNumber();
    if (IsLetter(C) || C == '_')
        return ReadName();
    // Any other character, including a non-ASCII lead byte, is rejected.
    InvalidCharacter(Pos);
}

void TSyntaxParserBase::ReadString() {
    std::size_t Characters = 0;
    for (std::size_t At = Pos + 1; At < Text.size(); ++At) {
        char C = Text[At];
        if (C == '\'') {
            // A doubled quote keeps one quote: 'it''s' reads as it's.
            if (At + 1 < Text.size() && Text[At + 1] == '\'') {
                ++At;
            } else {
                CurrentKind = TTokenKind::String;
                Pos = At + 1;
                return;
            }
        }
        // A character is a UTF-8 sequence: its lead byte counts, its continuation bytes follow it.
        const bool Continues = (static_cast<unsigned char>(C) & 0xC0) == 0x80;
        if (!Continues)
            ++Characters;
        // Characters beyond kMaxStringLength are counted but dropped, so a long constant is cut to
        // that many whole characters without an error.
        if (Characters <= kMaxStringLength)
            CurrentText.push_back(C);
    }
    // The text ended before the closing quote.
    throw EFilterError("Unterminated string constant");
}

// A field name cannot contain ']'; the brackets are left out of the token text.
void TSyntaxParserBase::ReadFieldName() {
    const std::size_t Close = Text.find(']', Pos + 1);
    if (Close == std::string::npos)
        throw EFilterError("Unterminated field name");
    CurrentKind = TTokenKind::FieldName;
    CurrentText.assign(Text, Pos + 1, Close - Pos - 1);
    Pos = Close + 1;
}

// Digits, E, e, a sign right after E, and the separator are accepted in any order, and
// ConvertNumber judges the result. "1E-5" is one token, while "1-5" splits at '-'.
void TSyntaxParserBase::ReadNumber() {
    const std::size_t Start = Pos;
    if (Text[Pos] == '-')
        ++Pos;
    while (Pos < Text.size()) {
        const char C = Text[Pos];
        if (IsDigit(C) || C == 'E' || C == 'e') {
            ++Pos;
        } else if ((C == '+' || C == '-') && (Text[Pos - 1] == 'E' || Text[Pos - 1] == 'e')) {
            ++Pos;
        } else if (!DecimalSeparator.empty() &&
                   Text.compare(Pos, DecimalSeparator.size(), DecimalSeparator) == 0) {
            Pos += DecimalSeparator.size();
        } else {
            break;
        }
    }
    // With a decimal comma, "IN (1, 2)" still lists two numbers.
    if (DecimalSeparator == "," && Pos - Start > 1 && Text[Pos - 1] == ',' && Pos < Text.size() &&
        Text[Pos] == ' ')
        --Pos;
    // With ',' as separator: "1, 2" first reads "1,", the check above gives the comma back, and
    // the token is "1"; "1,5" stays one number.
    CurrentKind = TTokenKind::Number;
    CurrentText.assign(Text, Start, Pos - Start);
}

void TSyntaxParserBase::ReadName() {
    const std::size_t Start = Pos;
    while (Pos < Text.size() && IsNameChar(Text[Pos]))
        ++Pos;
    CurrentText.assign(Text, Start, Pos - Start);
    // Only LIKE and IN get their own kinds, so fields with those names need brackets. AND, OR,
    // NOT, TRUE and FALSE stay Name tokens and are matched with TokenIsWord.
    if (ascii::SameText(CurrentText, "LIKE"))
        CurrentKind = TTokenKind::Like;
    else if (ascii::SameText(CurrentText, "IN"))
        CurrentKind = TTokenKind::In;
    else
        CurrentKind = TTokenKind::Name;
}

// End is shown as nothing; every other token is quoted.
std::string TSyntaxParserBase::TokenForMessage() const {
    if (CurrentKind == TTokenKind::End)
        return "nothing";
    return "'" + CurrentText + "'";
}

// ASCII case is ignored, and only Name tokens match, so a bracketed field called OR never acts as
// the operator.
bool TSyntaxParserBase::TokenIsWord(std::string_view Word) const {
    return CurrentKind == TTokenKind::Name && ascii::SameText(CurrentText, Word);
}

bool TSyntaxParserBase::NextCharIs(char C) const {
    std::size_t At = Pos;
    while (At < Text.size() && IsBlank(Text[At]))
        ++At;
    return At < Text.size() && Text[At] == C;
}
