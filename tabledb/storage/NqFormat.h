#pragma once

// The on-disk layout of a database file. All integers are little-endian; every offset is absolute
// and 0 never designates a structure.
//
//   offset  size  content
//   0       27    file header: signature (char[22]) and version (char[5])
//   27      2305  reserved
//   2332    472   file options
//   2804    1032  table directory
//   3836    rest  table headers, record-table blocks, index-chain blocks, record blocks and blob
//                 areas, in the order writers appended them

#include "NqBytes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kNqSignature = "TOLVA CUSTOM DATABASE";
inline constexpr std::string_view kNqWrittenVersion = "1.0";

inline constexpr std::int64_t kNqFileHeaderSize = 27;
inline constexpr std::int64_t kNqSignatureSize = 22;
inline constexpr std::int64_t kNqVersionOffset = 22;
inline constexpr std::int64_t kNqVersionSize = 5;
inline constexpr std::int64_t kNqFileOptionsOffset = 2332;
inline constexpr std::int64_t kNqFileOptionsSize = 472;
inline constexpr std::int64_t kNqTableDirectoryOffset = 2804;
inline constexpr std::int64_t kNqTableDirectorySize = 1032;
inline constexpr std::int64_t kNqDataStart = 3836;

inline constexpr int kNqMaxTables = 256;
inline constexpr int kNqMaxFields = 96;
inline constexpr int kNqMaxIndexes = 96;
inline constexpr int kNqMaxIndexFields = 8;
inline constexpr std::size_t kNqNameSize = 33; // char[33]: at most 32 characters and a NUL

inline constexpr std::int64_t kNqTableHeaderSize = 11685;
inline constexpr std::int64_t kNqFieldEntrySize = 43;
inline constexpr std::int64_t kNqIndexEntrySize = 78;
inline constexpr std::int64_t kNqFieldEntriesOffset = 49;
inline constexpr std::int64_t kNqIndexCountOffset = 4177;
inline constexpr std::int64_t kNqIndexEntriesOffset = 4181;

inline constexpr int kNqItemsPerBlock = 1024;
inline constexpr std::int64_t kNqRecordTableItemSize = 5;
inline constexpr std::int64_t kNqIndexChainItemSize = 8;
inline constexpr std::int64_t kNqRecordTableBlockSize = 4 + kNqItemsPerBlock * kNqRecordTableItemSize; // 5124
inline constexpr std::int64_t kNqIndexChainBlockSize = 4 + kNqItemsPerBlock * kNqIndexChainItemSize;   // 8196

inline constexpr std::int64_t kNqBlobDescriptorSize = 20;
inline constexpr std::int64_t kNqBlobAreaAlign = 64;

// Index option bits.
enum TNqIndexOption : std::uint8_t {
    tiPrimary = 1,
    tiUnique = 2,
    tiDescending = 4,
    tiCaseInsensitive = 8,
};

// A char[n] array: the text ends at the first NUL; an array without one is taken whole.
[[nodiscard]] std::string ReadCharArray(const std::uint8_t* p, std::size_t size);
// Writes text (cut to size - 1 bytes) and zero-fills the rest of the array.
void WriteCharArray(std::uint8_t* p, std::size_t size, std::string_view text);

struct TNqFileOptions {
    bool CompressBlobs = false;
    std::string CompressAlgoName; // code-page bytes
    bool Encrypted = false;
    std::uint8_t EncryptMode = 0;
    std::string EncryptAlgoName;
    bool VerifyBlobs = false;
    std::string PasswordHash;

    [[nodiscard]] static TNqFileOptions Parse(const std::uint8_t* p);
    void Serialize(std::uint8_t* p) const;
};

struct TNqTableDirectory {
    std::int32_t TableCount = 0;
    std::array<std::int32_t, kNqMaxTables> TableHeaderOffset{};

    [[nodiscard]] static TNqTableDirectory Parse(const std::uint8_t* p);
    void Serialize(std::uint8_t* p) const;
};

struct TNqFieldEntry {
    std::string FieldName; // code-page bytes
    std::uint8_t FieldType = 0;
    std::int32_t FieldSize = 0;
    std::uint8_t ProcessingMode = 0;
};

struct TNqIndexEntry {
    std::string IndexName;
    std::uint8_t IndexOptions = 0;
    std::array<std::int32_t, kNqMaxIndexFields> IndexFields{};
    std::int32_t IndexChainOffset = 0;
    std::int32_t IndexFirst = 0;
};

// A table header as stored. Raw keeps the reserved bytes so that rewriting a header changes only
// the fields.
struct TNqTableHeader {
    std::string TableName;
    std::int32_t RecordTableOffset = 0;
    std::int32_t RecordTotal = 0;
    std::int32_t AutoIncValue = 0;
    std::int32_t FieldCount = 0;
    std::array<TNqFieldEntry, kNqMaxFields> Fields{};
    std::int32_t IndexCount = 0;
    std::array<TNqIndexEntry, kNqMaxIndexes> Indexes{};
    TBytes Raw = TBytes(kNqTableHeaderSize, 0);

    [[nodiscard]] static TNqTableHeader Parse(const std::uint8_t* p);
    [[nodiscard]] TBytes Serialize() const;
};

struct TNqRecordTableItem {
    std::int32_t DataOffset = 0;
    std::uint8_t Deleted = 0;
};

struct TNqIndexChainItem {
    std::int32_t RecordIndex = 0;
    std::int32_t NextRecord = -1;
};

struct TNqBlobDescriptor {
    std::int32_t BlobOffset = 0;
    std::int32_t BlobSize = 0;
    std::int32_t AreaSize = 0;
    std::array<std::uint8_t, 8> Reserved{};

    [[nodiscard]] static TNqBlobDescriptor Parse(const std::uint8_t* p);
    void Serialize(std::uint8_t* p) const;
};

// Bytes reserved for a blob of the given stored length: the next multiple of 64 above it.
[[nodiscard]] constexpr std::int64_t BlobAreaSize(std::int64_t storedLength) {
    return storedLength - storedLength % kNqBlobAreaAlign + kNqBlobAreaAlign;
}
