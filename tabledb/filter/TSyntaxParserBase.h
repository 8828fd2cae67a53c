#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class TTokenKind {
    End,
    Name,      // a run of letters, digits, _ . [ ] starting with a letter or _
    FieldName, // [any text]
    Number,
    String, // 'text' with '' standing for '
    OpenParen,
    CloseParen,
    Comma,
    Star,
    Slash,
    Plus,
    Minus,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    In,
};

// Splits a filter text into tokens, one at a time.
//
// Before every token, characters with code 32 or less are skipped, then at most one /* comment */, then
// blanks again. A "-" is the subtraction operator after a name, field name, number, string or ")", and
// otherwise starts a number.
class TSyntaxParserBase {
public:
    // A string constant keeps at most this many characters; further ones are dropped.
    static constexpr std::size_t kMaxStringLength = 512;

    TSyntaxParserBase() = default;
    virtual ~TSyntaxParserBase() = default;

protected:
    // Starts over on Text; the current token is not read yet.
    void SetText(std::string_view Text);
    // The separator numbers use between whole and fraction (the locale's).
    void SetDecimalSeparator(std::string Separator) { DecimalSeparator = std::move(Separator); }
    [[nodiscard]] const std::string& GetDecimalSeparator() const { return DecimalSeparator; }

    // Reads the next token; throws EFilterError for an invalid character or an unterminated construct.
    void NextToken();

    [[nodiscard]] TTokenKind Token() const { return CurrentKind; }
    [[nodiscard]] const std::string& TokenText() const { return CurrentText; }
    // The current token as error messages name it: its text in single quotes, or nothing at the end.
    [[nodiscard]] std::string TokenForMessage() const;
    // The current token is a name equal to Word, ignoring case.
    [[nodiscard]] bool TokenIsWord(std::string_view Word) const;
    // The next character after the current token that is not a blank is C.
    [[nodiscard]] bool NextCharIs(char C) const;

private:
    void SkipBlanks();
    void SkipBlanksAndComment();
    void ReadString();
    void ReadFieldName();
    void ReadNumber();
    void ReadName();
    [[noreturn]] void InvalidCharacter(std::size_t At) const;

    std::string Text;
    std::size_t Pos = 0;
    std::string DecimalSeparator = ".";
    TTokenKind CurrentKind = TTokenKind::End;
    TTokenKind PreviousKind = TTokenKind::End;
    std::string CurrentText;
};
