#pragma once

// Creates database files and adds tables to them. The files it writes read back through the normal
// reading path (TNqDBFileIO, TNqTableIO); records are then added with TNqTableIO::AppendRecord.

#include "NqDBFileIO.h"
#include "NqDBStream.h"
#include "NqFieldType.h"

#include <cstdint>
#include <string>
#include <vector>

struct TNqNewDatabase {
    bool Encrypted = false;
    std::string EncryptAlgoName = "Blowfish";
    std::uint8_t EncryptMode = 0;
    std::string Password; // UTF-8; its digest text is stored when Encrypted
    bool CompressBlobs = false;
    std::string CompressAlgoName = "ZLIB";
    bool VerifyBlobs = false;
};

struct TNqNewField {
    std::string Name; // UTF-8
    TFieldType Type = ftInteger;
    std::int32_t Size = 0; // characters of a string field
    std::uint8_t ProcessingMode = 0;
};

struct TNqNewIndex {
    std::string Name;
    std::uint8_t Options = 0; // TNqIndexOption bits
    std::vector<std::string> Fields;
};

struct TNqNewTable {
    std::string Name;
    std::vector<TNqNewField> Fields;
    std::vector<TNqNewIndex> Indexes;
};

class TNqDBWriter {
public:
    // Writes header, options and an empty directory into an empty stream.
    static void CreateDatabase(TNqDBStream& stream, const TNqNewDatabase& options);
    // The same into a new file; fails when the file exists.
    static void CreateDatabaseFile(const std::string& path, const TNqNewDatabase& options);
    // Appends the table's header and lists it in the directory, under the file's lock. Fails on a
    // name already used (ignoring case), a full directory or an invalid definition.
    static void AddTable(TNqDBFileIO& file, const TNqNewTable& table);
};
