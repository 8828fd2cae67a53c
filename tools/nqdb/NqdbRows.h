#pragma once

// The nqdb commands that go through the table object, as the program reads and writes tables:
// dump, import, delete and update.

#include "FilterOptions.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

struct TNqdbQuery {
    std::string File;
    std::string Table;
    std::string Password;
    std::string Index;  // empty: record order
    std::string Filter; // empty: every row
    TFilterOptions Options = 0;
};

// The table as CSV: a header of field names, then one line a row, blobs in hexadecimal.
void DumpRows(const TNqdbQuery& query, std::ostream& out);
// Appends the rows of a CSV file whose header names the fields; fields it leaves out are zero.
void ImportRows(const TNqdbQuery& query, const std::string& csvPath, std::ostream& out);
// Deletes the rows the filter shows.
void DeleteRows(const TNqdbQuery& query, std::ostream& out);
// Sets the fields of the rows the filter shows; values as dump shows them.
void UpdateRows(const TNqdbQuery& query, const std::vector<std::pair<std::string, std::string>>& values,
                std::ostream& out);
