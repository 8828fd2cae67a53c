#pragma once

#include "EFilterError.h"
#include "TFilterParser.h"
#include "TMemoryRecord.h"

#include <string>
#include <vector>

// The chip-list shaped table of the filter tests: integer fields Type, ChipType, ID and Size, string
// fields Manufacture, ChipName and Name. Rows are told apart by ID.
inline TMemoryRecord ChipListRecord() {
    TMemoryRecord Record;
    for (const char* Name : {"Type", "ChipType", "ID", "Size"})
        Record.AddField(Name, ftInteger);
    for (const char* Name : {"Manufacture", "ChipName", "Name"})
        Record.AddField(Name, ftString);
    using V = std::vector<TMemoryRecord::TValue>;
    using S = std::string;
    Record.AddRow(V{std::int64_t{2}, std::int64_t{0}, std::int64_t{1}, std::int64_t{4096}, S("Acme"),
                    S("EN25Q32"), S("EN25")});
    Record.AddRow(V{std::int64_t{3}, std::int64_t{1}, std::int64_t{2}, std::int64_t{8192}, S("ACME"),
                    S("XEN25"), S("EN*")});
    Record.AddRow(V{std::int64_t{1}, std::int64_t{0}, std::int64_t{3}, std::int64_t{4096}, S("Acme"),
                    S("en25q32"), S("ENX")});
    Record.AddRow(V{std::int64_t{2}, std::int64_t{0}, std::int64_t{4}, std::int64_t{2048}, S("Other"),
                    S("EN25Q320"), S("E")});
    Record.AddRow(V{std::int64_t{0}, std::int64_t{1}, std::int64_t{5}, std::int64_t{-1}, S("Acme"), S("W25X"),
                    S("en")});
    return Record;
}

// Parses Text and returns the IDs of the rows it accepts, in row order.
inline std::vector<std::int64_t> AcceptedIds(TMemoryRecord& Record, const std::string& Text,
                                             TFilterOptions Options = 0) {
    TFilterParser Parser(Record);
    Parser.ParseFilter(Text);
    std::vector<std::int64_t> Ids;
    const auto Id = Record.FindField("ID");
    for (std::size_t Row = 0; Row < Record.RowCount(); ++Row) {
        Record.SelectRow(Row);
        if (Parser.EvaluateFilter(Options))
            Ids.push_back(Record.IntegerValue(Id->Index));
    }
    return Ids;
}

// The message of the error that parsing Text raises, or "(parsed)" when it parses.
inline std::string ParseError(TNqFilterRecord& Record, const std::string& Text) {
    TFilterParser Parser(Record);
    try {
        Parser.ParseFilter(Text);
    } catch (const EFilterError& Error) {
        return Error.what();
    }
    return "(parsed)";
}
