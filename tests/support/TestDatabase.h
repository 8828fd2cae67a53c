#pragma once

// Small databases made by the writer, in memory, for the format tests.

#include "NqDBFileIO.h"
#include "NqDBMemoryStream.h"
#include "NqDBWriter.h"
#include "NqSlotCodec.h"
#include "NqTableIO.h"

#include <functional>
#include <memory>
#include <string>

// A memory image with its open file; the stream outlives the file.
struct TTestDatabase {
    std::unique_ptr<TNqDBMemoryStream> Stream = std::make_unique<TNqDBMemoryStream>();
    std::unique_ptr<TNqDBFileIO> File = std::make_unique<TNqDBFileIO>();

    explicit TTestDatabase(const TNqNewDatabase& options = {}) {
        TNqDBWriter::CreateDatabase(*Stream, options);
        Reopen();
        if (options.Encrypted && !File->CheckPassword(options.Password))
            throw std::runtime_error("password refused");
    }
    void Reopen() {
        File = std::make_unique<TNqDBFileIO>();
        File->OpenFile(Stream->Name(), mtMemory);
    }
    TBytes& Image() { return const_cast<TBytes&>(Stream->Image()); }
};

// Fields: ID Integer, Name String(32), Data Blob; indexes: ByID (primary on ID), ByName (nocase).
inline TNqNewTable ChipTableDefinition(const std::string& name = "ChipList") {
    return {name,
            {{"ID", ftInteger, 0, 0}, {"Name", ftString, 32, 0}, {"Data", ftBlob, 0, 0}},
            {{"ByID", tiPrimary, {"ID"}}, {"ByName", tiCaseInsensitive, {"Name"}}}};
}

inline std::vector<TBytes> ChipRow(std::int32_t id, const std::string& name, const TBytes& data = {}) {
    return {IntegerSlot(ftInteger, id), StringSlot(name, 32), data};
}

// Decoded text of one field of a row.
inline std::string FieldText(TNqTableIO& table, const TRowEntry& entry, int field) {
    const TNqRecord record = table.ReadRecord(entry);
    const auto& def = table.FieldDefs()[field];
    return SlotText(def, record.Buffer.data() + def.SlotOffset);
}
