#pragma once

#include "FilterOptions.h"
#include "TExprParserBase.h"
#include "TNqFilterRecord.h"

#include <string_view>

// The filter of one dataset: parses the dataset's filter text against its fields and tells for the
// dataset's current row whether the text holds.
//
// The record must outlive the parser, and its field list must stay as it was when the text was parsed;
// parse again after it changes. Strings compare with the process's locale as it was at parse time.
class TFilterParser : public TExprParserBase {
public:
    explicit TFilterParser(TNqFilterRecord& Record) : Record(Record) {}
    TFilterParser(const TFilterParser&) = delete;
    TFilterParser& operator=(const TFilterParser&) = delete;

    // Replaces the previous expression by Text. Throws EFilterError with the message for the user when
    // the text is not a valid filter; no expression is kept then.
    void ParseFilter(std::string_view Text) { ParseText(Text); }

    // Whether the current row satisfies the parsed expression (true when none is parsed). Options are
    // foCaseInsensitive and foNoPartialCompare.
    [[nodiscard]] bool EvaluateFilter(TFilterOptions Options) { return EvaluateTree(Options); }

protected:
    [[nodiscard]] std::optional<TNqFilterField> LookupField(std::string_view Name) override {
        return Record.FindField(Name);
    }
    void LoadFieldValue(TExprNode& Node) override;

private:
    TNqFilterRecord& Record;
};
