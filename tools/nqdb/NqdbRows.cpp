#include "NqdbRows.h"

#include "NqAnsiCodePage.h"
#include "NqDatabase.h"
#include "NqError.h"
#include "NqSession.h"
#include "NqTable.h"
#include "NqdbCsv.h"
#include "NqdbOutput.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// The database and the table of one command, opened with the program's query sequence.
class TQueryTable {
public:
    explicit TQueryTable(const TNqdbQuery& query) {
        // A command waits its turn while another one works on the file (an import holds it throughout),
        // for up to ten minutes, instead of giving up after two seconds.
        TNqSession::Default().SetLockRetryCount(LockRetries);
        FDatabase.SetDatabaseName(query.File);
        Table.SetDatabase(&FDatabase);
        Table.Close();
        Table.SetPassword(query.Password);
        Table.SetTableName(query.Table);
        Table.SetRecordOrder(query.Index.empty());
        Table.SetIndexName(query.Index);
        Table.SetFiltered(false);
        Table.SetFilter(query.Filter);
        Table.SetFilterOptions(query.Options);
        Table.SetFiltered(true);
        Table.Open();
        if (!query.Index.empty() &&
            (Table.CurrentIndex() < 0 ||
             !SameTextIgnoringCase(Table.IndexDefs()[static_cast<std::size_t>(Table.CurrentIndex())].Name,
                                   query.Index)))
            throw ENqDBError("Index '" + query.Index + "' not found in table '" + query.Table + "'");
    }
    ~TQueryTable() { Table.Close(); }
    TQueryTable(const TQueryTable&) = delete;
    TQueryTable& operator=(const TQueryTable&) = delete;

    [[nodiscard]] TNqDBFileIO& File() { return *FDatabase.FileIO(); }

    // The visible rows, which stay valid while rows are changed or deleted.
    [[nodiscard]] std::vector<TNqBookmark> Bookmarks() {
        std::vector<TNqBookmark> marks;
        for (Table.First(); !Table.AtEnd(); Table.Next())
            marks.push_back(Table.Bookmark());
        return marks;
    }

private:
    static constexpr int LockRetries = 6000; // at the session's 100 ms each

    TNqDatabase FDatabase;

public:
    TNqTable Table;
};

// Stores a value as dump writes it: blobs in hexadecimal; an empty value is zero for fields that are
// not text.
void SetFieldText(TNqField& field, const std::string& text) {
    if (field.IsBlob())
        field.SetAsBytes(HexBytes(text));
    else if (text.empty() && !IsStringFieldType(field.DataType()))
        field.SetAsBytes(TBytes(static_cast<std::size_t>(field.Def().SlotSize), 0));
    else
        field.SetAsString(text);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ENqDBError("Cannot open file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

void DumpRows(const TNqdbQuery& query, std::ostream& out) {
    TQueryTable open(query);
    TNqTable& table = open.Table;
    std::vector<std::string> header;
    for (const auto& def : table.FieldDefs())
        header.push_back(def.Name);
    out << CsvRow(header) << '\n';
    for (; !table.AtEnd(); table.Next()) {
        std::vector<std::string> fields;
        for (int i = 0; i < table.FieldCount(); ++i) {
            TNqField& field = table.Fields(i);
            fields.push_back(field.IsBlob() ? HexText(field.AsBytes()) : field.AsString());
        }
        out << CsvRow(fields) << '\n';
    }
}

void ImportRows(const TNqdbQuery& query, const std::string& csvPath, std::ostream& out) {
    std::vector<TCsvRow> rows;
    try {
        rows = ParseCsv(ReadWholeFile(csvPath));
    } catch (const std::runtime_error& e) {
        throw ENqDBError(csvPath + ": " + e.what());
    }
    if (rows.empty())
        throw ENqDBError(csvPath + ": no header line");
    TQueryTable open(query);
    TNqTable& table = open.Table;
    std::vector<TNqField*> columns;
    std::vector<bool> named(static_cast<std::size_t>(table.FieldCount()), false);
    for (const std::string& name : rows[0].Fields) {
        TNqField& field = table.FieldByName(name);
        if (named[static_cast<std::size_t>(field.Index())])
            throw ENqDBError(csvPath + ": field '" + name + "' named twice");
        named[static_cast<std::size_t>(field.Index())] = true;
        columns.push_back(&field);
    }
    // One hold of the lock for all rows: another writer's rows come before or after them, and the table
    // is read again at most once, not once for each row the other writer slipped in between.
    TNqFileLock hold(open.File());
    std::size_t imported = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const TCsvRow& row = rows[r];
        try {
            if (row.Fields.size() != columns.size())
                throw ENqDBError(std::to_string(row.Fields.size()) + " fields, the header has " +
                                 std::to_string(columns.size()));
            table.Append();
            for (int i = 0; i < table.FieldCount(); ++i)
                if (!named[static_cast<std::size_t>(i)] && !table.Fields(i).IsBlob())
                    SetFieldText(table.Fields(i), "");
            for (std::size_t c = 0; c < columns.size(); ++c)
                SetFieldText(*columns[c], row.Fields[c]);
            table.Post();
        } catch (const std::exception& e) {
            table.Cancel();
            throw ENqDBError(csvPath + " line " + std::to_string(row.Line) + ": " + e.what() + " (" +
                             std::to_string(imported) + " rows imported before)");
        }
        ++imported;
    }
    out << "imported " << imported << " rows\n";
}

void DeleteRows(const TNqdbQuery& query, std::ostream& out) {
    TQueryTable open(query);
    const std::vector<TNqBookmark> marks = open.Bookmarks();
    for (const TNqBookmark mark : marks) {
        open.Table.GotoBookmark(mark);
        open.Table.Delete();
    }
    out << "deleted " << marks.size() << " rows\n";
}

void UpdateRows(const TNqdbQuery& query, const std::vector<std::pair<std::string, std::string>>& values,
                std::ostream& out) {
    TQueryTable open(query);
    TNqTable& table = open.Table;
    std::vector<TNqField*> fields;
    for (const auto& [name, value] : values)
        fields.push_back(&table.FieldByName(name));
    const std::vector<TNqBookmark> marks = open.Bookmarks();
    for (const TNqBookmark mark : marks) {
        table.GotoBookmark(mark);
        table.Edit();
        try {
            for (std::size_t i = 0; i < fields.size(); ++i)
                SetFieldText(*fields[i], values[i].second);
            table.Post();
        } catch (...) {
            table.Cancel();
            throw;
        }
    }
    out << "updated " << marks.size() << " rows\n";
}
