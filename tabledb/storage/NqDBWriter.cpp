/*
 * Builds new database files and new tables in the on-disk layout from NqFormat. A new database is
 * a single zero-filled block up to the data start, holding the signature, version, options and an
 * empty directory, written in one call. Adding a table first validates the definition into a
 * header. Then, under the file's lock, it checks names and capacity, appends the header and
 * rewrites the directory to list it.
 */
#include "NqDBWriter.h"

#include "NqAnsiCodePage.h"
#include "NqDBFileStream.h"
#include "NqError.h"
#include "NqFormat.h"
#include "crypto/AlgoRegistry.h"
#include "crypto/Encrypt.h"
#include "crypto/PasswordDigest.h"

#include <cstdio>
#include <cstring>

namespace {

// A name as stored: code-page bytes, 1 to 32 of them.
std::string StoredName(const std::string& utf8, const std::string& what) {
    // The limit applies after conversion to the code page, so it counts stored bytes, not UTF-8
    // bytes.
    const std::string ansi = TNqAnsiCodePage::FromUtf8(utf8);
    if (ansi.empty() || ansi.size() > kNqNameSize - 1)
        throw ENqDBError(what + " '" + utf8 + "' must have 1 to 32 characters");
    return ansi;
}

int FindField(const TNqNewTable& table, const std::string& name) {
    // Returns the first field whose name matches ignoring case, or -1.
    for (std::size_t i = 0; i < table.Fields.size(); ++i)
        if (SameTextIgnoringCase(table.Fields[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

TNqTableHeader BuildHeader(const TNqNewTable& table) {
    TNqTableHeader header;
    header.TableName = StoredName(table.Name, "Table name");
    if (table.Fields.empty() || table.Fields.size() > kNqMaxFields)
        throw ENqDBError("Table '" + table.Name + "' needs 1 to 96 fields");
    if (table.Indexes.size() > kNqMaxIndexes)
        throw ENqDBError("Table '" + table.Name + "' has more than 96 indexes");
    header.FieldCount = static_cast<std::int32_t>(table.Fields.size());
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
        const auto& field = table.Fields[i];
        auto& entry = header.Fields[i];
        entry.FieldName = StoredName(field.Name, "Field name");
        // A lower index from FindField means an earlier field has the same name; fields "Id" and
        // "ID" fail at the second.
        if (FindField(table, field.Name) != static_cast<int>(i))
            throw ENqDBError("Field name '" + field.Name + "' appears twice");
        if (!IsSupportedFieldType(field.Type))
            throw ENqDBError("Field '" + field.Name + "' has an unsupported type");
        if (IsStringFieldType(field.Type) && (field.Size < 1 || field.Size > 0xFFFF))
            throw ENqDBError("String field '" + field.Name + "' needs a size of 1 to 65535");
        entry.FieldType = field.Type;
        // Only string types keep a size; other types store 0 whatever the caller gave.
        entry.FieldSize = IsStringFieldType(field.Type) ? field.Size : 0;
        entry.ProcessingMode = field.ProcessingMode;
    }
    header.IndexCount = static_cast<std::int32_t>(table.Indexes.size());
    for (std::size_t i = 0; i < table.Indexes.size(); ++i) {
        const auto& index = table.Indexes[i];
        auto& entry = header.Indexes[i];
        entry.IndexName = StoredName(index.Name, "Index name");
        for (std::size_t j = 0; j < i; ++j)
            if (SameTextIgnoringCase(table.Indexes[j].Name, index.Name))
                throw ENqDBError("Index name '" + index.Name + "' appears twice");
        if (index.Fields.empty() || index.Fields.size() > kNqMaxIndexFields)
            throw ENqDBError("Index '" + index.Name + "' needs 1 to 8 key fields");
        entry.IndexOptions = index.Options;
        // Unused key slots stay -1; an index on two fields stores their positions in slots 0 and 1
        // and -1 in the rest.
        entry.IndexFields.fill(-1);
        for (std::size_t k = 0; k < index.Fields.size(); ++k) {
            const int field = FindField(table, index.Fields[k]);
            if (field < 0)
                throw ENqDBError("Index '" + index.Name + "' names unknown field '" + index.Fields[k] + "'");
            entry.IndexFields[k] = field;
        }
    }
    return header;
}

} // namespace

void TNqDBWriter::CreateDatabase(TNqDBStream& stream, const TNqNewDatabase& options) {
    if (stream.Size() != 0)
        throw ENqDBError("A new database needs an empty file");
    TNqFileOptions stored;
    if (options.CompressBlobs) {
        // The stored name is the registry entry's own name, so the file keeps the registry's
        // spelling, not the caller's.
        const auto entry = CompressAlgoRegistry().Find(options.CompressAlgoName);
        if (!entry)
            throw ENqDBError("没有找到压缩算法模块:'" + options.CompressAlgoName + "'!");
        stored.CompressBlobs = true;
        stored.CompressAlgoName = TNqAnsiCodePage::FromUtf8(entry->Name);
    }
    if (options.Encrypted) {
        const auto entry = EncryptAlgoRegistry().Find(options.EncryptAlgoName);
        if (!entry)
            throw ENqDBError("没有找到加密算法模块:'" + options.EncryptAlgoName + "'!");
        if (options.EncryptMode >= TEncrypt::kModeCount)
            throw ENqDBError("Cipher mode " + std::to_string(options.EncryptMode) + " is not 0 to 4");
        stored.Encrypted = true;
        stored.EncryptAlgoName = TNqAnsiCodePage::FromUtf8(entry->Name);
        stored.EncryptMode = options.EncryptMode;
        // Only the password's digest text goes in the file, and only for an encrypted database.
        stored.PasswordHash = PasswordDigestText(options.Password);
    }
    stored.VerifyBlobs = options.VerifyBlobs;

    // Everything before the data start is zero apart from the parts placed below.
    TBytes image(kNqDataStart, 0);
    std::memcpy(image.data(), kNqSignature.data(), kNqSignature.size());
    std::memcpy(image.data() + kNqVersionOffset, kNqWrittenVersion.data(), kNqWrittenVersion.size());
    stored.Serialize(image.data() + kNqFileOptionsOffset);
    TNqTableDirectory().Serialize(image.data() + kNqTableDirectoryOffset);
    stream.WriteAt(0, image.data(), image.size());
}

void TNqDBWriter::CreateDatabaseFile(const std::string& path, const TNqNewDatabase& options) {
    auto stream = TNqDBFileStream::CreateNew(path);
    try {
        CreateDatabase(*stream, options);
        stream->Flush();
    } catch (...) {
        // The stream is closed first, dropping its descriptor and flock, before the half-written
        // file is removed; the error is then passed on.
        stream.reset();
        std::remove(path.c_str());
        throw;
    }
}

void TNqDBWriter::AddTable(TNqDBFileIO& file, const TNqNewTable& table) {
    // The definition is checked before the lock is taken, so an invalid table fails without
    // locking the file.
    const TNqTableHeader header = BuildHeader(table);
    TNqFileLock lock(file);
    TNqTableDirectory directory = file.Directory();
    for (const std::string& name : file.GetTableNames())
        if (SameTextIgnoringCase(name, table.Name))
            throw ENqDBError("Table '" + table.Name + "' already exists");
    if (directory.TableCount >= kNqMaxTables)
        throw ENqDBError("The database already holds 256 tables");
    // The header goes first; the directory lists it only once it is complete.
    const std::int64_t offset = file.Append(header.Serialize());
    // Offsets are stored as 32-bit values; the new entry goes in the first unused slot, at index
    // TableCount.
    directory.TableHeaderOffset[directory.TableCount] = static_cast<std::int32_t>(offset);
    directory.TableCount += 1;
    file.WriteDirectory(directory);
}
