// Opens a database image from the fuzzer's bytes through the memory medium and reads every row of
// every list of every table, blobs included. Damaged images must end in an engine error.

#include "NqDBFileIO.h"
#include "NqDBMemoryStream.h"
#include "NqError.h"
#include "NqTableIO.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TNqDBMemoryStream stream(TBytes(data, data + size));
    try {
        TNqDBFileIO file;
        file.OpenFile(stream.Name(), mtMemory);
        // The seed files use this password.
        (void)file.CheckPassword("fuzz");
        for (const std::string& name : file.GetTableNames()) {
            TNqTableIO table(file, name);
            table.OpenTable();
            for (int k = 0; k < table.RowListCount(); ++k)
                for (const TRowEntry& entry : table.RowList(k)) {
                    const TNqRecord record = table.ReadRecord(entry);
                    for (std::size_t f = 0; f < table.FieldDefs().size(); ++f)
                        if (IsBlobFieldType(table.FieldDefs()[f].FieldType))
                            (void)table.ReadBlobField(record, static_cast<int>(f));
                }
        }
    } catch (const ENqDBError&) {
    } catch (const ENqCipherError&) {
    }
    return 0;
}
