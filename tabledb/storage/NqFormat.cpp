/*
 * Converts the fixed-size on-disk structures (file options, table directory, table header and blob
 * descriptor) between raw bytes and their structs. It reads and writes little-endian 32-bit values
 * and NUL-padded character arrays at fixed offsets. Parse functions rely on the caller passing a
 * buffer of the full structure size. Options and directory are zeroed before writing, while a
 * table header starts from the bytes it was parsed from.
 */
#include "NqFormat.h"

#include <algorithm>
#include <cstring>

std::string ReadCharArray(const std::uint8_t* p, std::size_t size) {
    // Text ends at the first NUL, or fills the whole array when none is present.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, size));
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<std::size_t>(end - p) : size);
}

void WriteCharArray(std::uint8_t* p, std::size_t size, std::string_view text) {
    // At most size - 1 bytes are copied, so the array always ends in NUL; longer text is cut.
    std::memset(p, 0, size);
    std::memcpy(p, text.data(), std::min(text.size(), size - 1));
}

TNqFileOptions TNqFileOptions::Parse(const std::uint8_t* p) {
    TNqFileOptions o;
    o.CompressBlobs = p[0] != 0;
    o.CompressAlgoName = ReadCharArray(p + 2, 33);
    o.Encrypted = p[35] != 0;
    o.EncryptMode = p[36];
    o.EncryptAlgoName = ReadCharArray(p + 37, 33);
    o.VerifyBlobs = p[70] != 0;
    // Fields sit at fixed offsets with gaps between them; the gaps are not read, and Serialize
    // writes them as zero.
    o.PasswordHash = ReadCharArray(p + 327, 129);
    return o;
}

void TNqFileOptions::Serialize(std::uint8_t* p) const {
    std::memset(p, 0, kNqFileOptionsSize);
    p[0] = CompressBlobs ? 1 : 0;
    WriteCharArray(p + 2, 33, CompressAlgoName);
    p[35] = Encrypted ? 1 : 0;
    p[36] = EncryptMode;
    WriteCharArray(p + 37, 33, EncryptAlgoName);
    p[70] = VerifyBlobs ? 1 : 0;
    WriteCharArray(p + 327, 129, PasswordHash);
}

TNqTableDirectory TNqTableDirectory::Parse(const std::uint8_t* p) {
    TNqTableDirectory d;
    d.TableCount = GetLEInt32(p);
    for (int i = 0; i < kNqMaxTables; ++i)
        d.TableHeaderOffset[i] = GetLEInt32(p + 8 + 4 * i);
    return d;
}

void TNqTableDirectory::Serialize(std::uint8_t* p) const {
    std::memset(p, 0, kNqTableDirectorySize);
    PutLE32(p, static_cast<std::uint32_t>(TableCount));
    for (int i = 0; i < kNqMaxTables; ++i)
        PutLE32(p + 8 + 4 * i, static_cast<std::uint32_t>(TableHeaderOffset[i]));
}

TNqTableHeader TNqTableHeader::Parse(const std::uint8_t* p) {
    TNqTableHeader h;
    h.Raw.assign(p, p + kNqTableHeaderSize);
    h.TableName = ReadCharArray(p, kNqNameSize);
    h.RecordTableOffset = GetLEInt32(p + 33);
    h.RecordTotal = GetLEInt32(p + 37);
    h.AutoIncValue = GetLEInt32(p + 41);
    h.FieldCount = GetLEInt32(p + 45);
    for (int i = 0; i < kNqMaxFields; ++i) {
        // Field entries follow each other at a fixed stride: the name comes first, the type byte
        // at 33, the size at 34 and the mode at 38.
        const std::uint8_t* f = p + kNqFieldEntriesOffset + i * kNqFieldEntrySize;
        auto& field = h.Fields[i];
        field.FieldName = ReadCharArray(f, kNqNameSize);
        field.FieldType = f[33];
        field.FieldSize = GetLEInt32(f + 34);
        field.ProcessingMode = f[38];
    }
    h.IndexCount = GetLEInt32(p + kNqIndexCountOffset);
    for (int i = 0; i < kNqMaxIndexes; ++i) {
        const std::uint8_t* x = p + kNqIndexEntriesOffset + i * kNqIndexEntrySize;
        auto& index = h.Indexes[i];
        index.IndexName = ReadCharArray(x, kNqNameSize);
        index.IndexOptions = x[33];
        for (int k = 0; k < kNqMaxIndexFields; ++k)
            index.IndexFields[k] = GetLEInt32(x + 34 + 4 * k);
        index.IndexChainOffset = GetLEInt32(x + 66);
        index.IndexFirst = GetLEInt32(x + 70);
    }
    return h;
}

TBytes TNqTableHeader::Serialize() const {
    // Starting from the parsed bytes keeps anything the struct does not model; a header built in
    // memory has no Raw bytes and is padded with zeros.
    TBytes out = Raw;
    out.resize(kNqTableHeaderSize, 0);
    std::uint8_t* p = out.data();
    WriteCharArray(p, kNqNameSize, TableName);
    PutLE32(p + 33, static_cast<std::uint32_t>(RecordTableOffset));
    PutLE32(p + 37, static_cast<std::uint32_t>(RecordTotal));
    PutLE32(p + 41, static_cast<std::uint32_t>(AutoIncValue));
    PutLE32(p + 45, static_cast<std::uint32_t>(FieldCount));
    for (int i = 0; i < kNqMaxFields; ++i) {
        std::uint8_t* f = p + kNqFieldEntriesOffset + i * kNqFieldEntrySize;
        const auto& field = Fields[i];
        WriteCharArray(f, kNqNameSize, field.FieldName);
        f[33] = field.FieldType;
        PutLE32(f + 34, static_cast<std::uint32_t>(field.FieldSize));
        f[38] = field.ProcessingMode;
    }
    PutLE32(p + kNqIndexCountOffset, static_cast<std::uint32_t>(IndexCount));
    for (int i = 0; i < kNqMaxIndexes; ++i) {
        std::uint8_t* x = p + kNqIndexEntriesOffset + i * kNqIndexEntrySize;
        const auto& index = Indexes[i];
        WriteCharArray(x, kNqNameSize, index.IndexName);
        x[33] = index.IndexOptions;
        for (int k = 0; k < kNqMaxIndexFields; ++k)
            PutLE32(x + 34 + 4 * k, static_cast<std::uint32_t>(index.IndexFields[k]));
        PutLE32(x + 66, static_cast<std::uint32_t>(index.IndexChainOffset));
        PutLE32(x + 70, static_cast<std::uint32_t>(index.IndexFirst));
    }
    return out;
}

TNqBlobDescriptor TNqBlobDescriptor::Parse(const std::uint8_t* p) {
    TNqBlobDescriptor d;
    d.BlobOffset = GetLEInt32(p);
    d.BlobSize = GetLEInt32(p + 4);
    d.AreaSize = GetLEInt32(p + 8);
    // The eight bytes after the three sizes are carried through unchanged.
    std::copy(p + 12, p + 20, d.Reserved.begin());
    return d;
}

void TNqBlobDescriptor::Serialize(std::uint8_t* p) const {
    PutLE32(p, static_cast<std::uint32_t>(BlobOffset));
    PutLE32(p + 4, static_cast<std::uint32_t>(BlobSize));
    PutLE32(p + 8, static_cast<std::uint32_t>(AreaSize));
    std::copy(Reserved.begin(), Reserved.end(), p + 12);
}
