#include "NqdbCommand.h"

#include "NqAnsiCodePage.h"
#include "NqDBFileIO.h"
#include "NqDBWriter.h"
#include "NqError.h"
#include "NqSlotCodec.h"
#include "NqTableIO.h"
#include "NqdbOutput.h"
#include "NqdbRows.h"

#include <map>
#include <ostream>
#include <set>
#include <stdexcept>

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  nqdb create FILE [--password P] [--encrypt Blowfish|Twofish|Gost] [--mode 0..4] [--compress]\n"
    "  nqdb add-table FILE TABLE --field NAME:TYPE[:SIZE]... [--index NAME:FIELD[,FIELD...][:OPTION...]...]\n"
    "       TYPE: String, FixedChar, Smallint, Integer, Word, Boolean, Float, Currency, Date, Time,\n"
    "             DateTime, AutoInc, Largeint, Blob, Memo, Graphic, ...; String and FixedChar need SIZE\n"
    "       OPTION: primary, unique, descending, nocase\n"
    "  nqdb info FILE\n"
    "  nqdb tables FILE\n"
    "  nqdb dump FILE TABLE [--password P] [--index NAME] [--filter TEXT] [--nocase] [--nopartial]\n"
    "  nqdb import FILE TABLE ROWS.csv [--password P]\n"
    "  nqdb delete FILE TABLE --filter TEXT [--password P] [--nocase] [--nopartial]\n"
    "  nqdb update FILE TABLE --filter TEXT --set FIELD=VALUE... [--password P] [--nocase] [--nopartial]\n";

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Positional arguments and --options of one command.
struct TArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::vector<std::string>> Options;

    [[nodiscard]] bool Has(const std::string& name) const { return Options.count(name) > 0; }
    [[nodiscard]] std::string Value(const std::string& name, const std::string& fallback = {}) const {
        const auto it = Options.find(name);
        return it == Options.end() ? fallback : it->second.back();
    }
    [[nodiscard]] std::vector<std::string> Values(const std::string& name) const {
        const auto it = Options.find(name);
        return it == Options.end() ? std::vector<std::string>{} : it->second;
    }
};

// valued: options that take a value; flags: options that do not; repeatable: valued options that
// may appear more than once.
TArgs ParseArgs(const std::vector<std::string>& args, std::size_t positional,
                const std::set<std::string>& valued, const std::set<std::string>& flags = {},
                const std::set<std::string>& repeatable = {}) {
    TArgs parsed;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) == 0) {
            const std::string name = arg.substr(2);
            if (flags.count(name)) {
                parsed.Options[name].push_back("");
            } else if (valued.count(name)) {
                if (i + 1 >= args.size())
                    throw EUsage("option " + arg + " needs a value");
                if (parsed.Has(name) && !repeatable.count(name))
                    throw EUsage("option " + arg + " given twice");
                parsed.Options[name].push_back(args[++i]);
            } else {
                throw EUsage("unknown option " + arg);
            }
        } else {
            parsed.Positional.push_back(arg);
        }
    }
    if (parsed.Positional.size() != positional)
        throw EUsage(args[0] + " takes " + std::to_string(positional) + " argument(s)");
    return parsed;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

int Create(const std::vector<std::string>& args, std::ostream&) {
    const TArgs a = ParseArgs(args, 1, {"password", "encrypt", "mode"}, {"compress"});
    TNqNewDatabase options;
    if ((a.Has("password") || a.Has("mode")) && !a.Has("encrypt"))
        throw EUsage("--password and --mode need --encrypt");
    if (a.Has("encrypt")) {
        options.Encrypted = true;
        options.EncryptAlgoName = a.Value("encrypt");
        options.Password = a.Value("password");
        const std::string mode = a.Value("mode", "0");
        if (mode.size() != 1 || mode[0] < '0' || mode[0] > '4')
            throw EUsage("--mode must be 0 to 4");
        options.EncryptMode = static_cast<std::uint8_t>(mode[0] - '0');
        const std::string& algo = options.EncryptAlgoName;
        if (!SameTextIgnoringCase(algo, "Blowfish") && !SameTextIgnoringCase(algo, "Twofish") &&
            !SameTextIgnoringCase(algo, "Gost"))
            throw EUsage("--encrypt must be Blowfish, Twofish or Gost");
    }
    options.CompressBlobs = a.Has("compress");
    TNqDBWriter::CreateDatabaseFile(a.Positional[0], options);
    return 0;
}

TNqNewField ParseField(const std::string& definition) {
    const auto parts = Split(definition, ':');
    if (parts.size() < 2 || parts.size() > 3 || parts[0].empty())
        throw EUsage("--field " + definition + ": expected NAME:TYPE[:SIZE]");
    const auto type = FieldTypeFromName(parts[1]);
    if (!type)
        throw EUsage("--field " + definition + ": unknown type " + parts[1]);
    TNqNewField field{parts[0], *type, 0, 0};
    if (IsStringFieldType(*type)) {
        if (parts.size() != 3)
            throw EUsage("--field " + definition + ": " + parts[1] + " needs a size");
        try {
            std::size_t used = 0;
            const long size = std::stol(parts[2], &used);
            if (used != parts[2].size() || size < 1 || size > 0xFFFF)
                throw std::out_of_range("size");
            field.Size = static_cast<std::int32_t>(size);
        } catch (const std::logic_error&) {
            throw EUsage("--field " + definition + ": size must be 1 to 65535");
        }
    } else if (parts.size() == 3) {
        throw EUsage("--field " + definition + ": only String and FixedChar take a size");
    }
    return field;
}

TNqNewIndex ParseIndex(const std::string& definition) {
    const auto parts = Split(definition, ':');
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
        throw EUsage("--index " + definition + ": expected NAME:FIELD[,FIELD...][:OPTION...]");
    TNqNewIndex index{parts[0], 0, Split(parts[1], ',')};
    static const std::pair<const char*, std::uint8_t> kOptions[] = {{"primary", tiPrimary},
                                                                    {"unique", tiUnique},
                                                                    {"descending", tiDescending},
                                                                    {"nocase", tiCaseInsensitive}};
    for (std::size_t i = 2; i < parts.size(); ++i) {
        bool known = false;
        for (const auto& [name, bit] : kOptions)
            if (SameTextIgnoringCase(parts[i], name)) {
                index.Options |= bit;
                known = true;
            }
        if (!known)
            throw EUsage("--index " + definition + ": unknown option " + parts[i]);
    }
    return index;
}

int AddTable(const std::vector<std::string>& args, std::ostream&) {
    const TArgs a = ParseArgs(args, 2, {"field", "index"}, {}, {"field", "index"});
    TNqNewTable table{a.Positional[1], {}, {}};
    for (const auto& definition : a.Values("field"))
        table.Fields.push_back(ParseField(definition));
    for (const auto& definition : a.Values("index"))
        table.Indexes.push_back(ParseIndex(definition));
    if (table.Fields.empty())
        throw EUsage("add-table needs at least one --field");
    TNqDBFileIO file;
    file.OpenFile(a.Positional[0], mtDisk, true);
    TNqDBWriter::AddTable(file, table);
    file.FlushFile();
    return 0;
}

int Tables(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 1, {});
    TNqDBFileIO file;
    file.OpenFile(a.Positional[0]);
    for (const auto& name : file.GetTableNames())
        out << name << '\n';
    return 0;
}

int Info(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 1, {});
    TNqDBFileIO file;
    file.OpenFile(a.Positional[0]);
    const auto& o = file.Options();
    out << "Version: " << file.Version() << '\n';
    out << "Encrypted: " << (o.Encrypted ? "yes" : "no") << '\n';
    if (o.Encrypted) {
        out << "Encryption: " << TNqAnsiCodePage::ToUtf8(o.EncryptAlgoName) << '\n';
        out << "Mode: " << int(o.EncryptMode) << '\n';
    }
    out << "Compression: " << (o.CompressBlobs ? TNqAnsiCodePage::ToUtf8(o.CompressAlgoName) : "none")
        << '\n';
    out << "Verify blobs: " << (o.VerifyBlobs ? "yes" : "no") << '\n';
    const auto names = file.GetTableNames();
    out << "Tables: " << names.size() << '\n';
    for (const auto& name : names) {
        TNqTableIO table(file, name);
        table.OpenTable();
        out << "  " << name << ": " << table.FieldDefs().size() << " fields, " << table.IndexDefs().size()
            << " indexes, " << table.RowList(0).size() << " rows\n";
    }
    return 0;
}

TNqdbQuery QueryOf(const TArgs& a) {
    TNqdbQuery query;
    query.File = a.Positional[0];
    query.Table = a.Positional[1];
    query.Password = a.Value("password");
    query.Index = a.Value("index");
    query.Filter = a.Value("filter");
    if (a.Has("nocase"))
        query.Options |= foCaseInsensitive;
    if (a.Has("nopartial"))
        query.Options |= foNoPartialCompare;
    return query;
}

int Dump(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 2, {"password", "index", "filter"}, {"nocase", "nopartial"});
    DumpRows(QueryOf(a), out);
    return 0;
}

int Import(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 3, {"password"});
    ImportRows(QueryOf(a), a.Positional[2], out);
    return 0;
}

int Delete(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 2, {"password", "filter"}, {"nocase", "nopartial"});
    if (!a.Has("filter"))
        throw EUsage("delete needs --filter");
    DeleteRows(QueryOf(a), out);
    return 0;
}

int Update(const std::vector<std::string>& args, std::ostream& out) {
    const TArgs a = ParseArgs(args, 2, {"password", "filter", "set"}, {"nocase", "nopartial"}, {"set"});
    if (!a.Has("filter"))
        throw EUsage("update needs --filter");
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& set : a.Values("set")) {
        const std::size_t equals = set.find('=');
        if (equals == std::string::npos || equals == 0)
            throw EUsage("--set " + set + ": expected FIELD=VALUE");
        values.emplace_back(set.substr(0, equals), set.substr(equals + 1));
    }
    if (values.empty())
        throw EUsage("update needs at least one --set");
    UpdateRows(QueryOf(a), values, out);
    return 0;
}

} // namespace

int RunNqdb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const std::map<std::string, int (*)(const std::vector<std::string>&, std::ostream&)> kCommands = {
        {"create", Create}, {"add-table", AddTable}, {"info", Info},     {"tables", Tables},
        {"dump", Dump},     {"import", Import},      {"delete", Delete}, {"update", Update}};
    try {
        if (args.empty())
            throw EUsage("no command given");
        const auto command = kCommands.find(args[0]);
        if (command == kCommands.end())
            throw EUsage("unknown command " + args[0]);
        return command->second(args, out);
    } catch (const EUsage& e) {
        err << "nqdb: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return 1;
    }
}
