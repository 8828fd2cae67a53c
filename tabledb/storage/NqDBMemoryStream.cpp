/*
 * Keeps every live memory stream in a process-wide table under a mutex, keyed by a number handed
 * out from 1 upward, so a name string can lead back to the stream object. Each stream holds its
 * image as a byte vector: reads copy out of it and writes grow it.
 */
#include "NqDBMemoryStream.h"

#include "NqError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct TStreamTable {
    std::mutex Mutex;
    std::uint64_t NextId = 1;
    std::map<std::uint64_t, TNqDBMemoryStream*> Streams;
};

TStreamTable& Streams() {
    static TStreamTable table;
    return table;
}

// Memory images are bounded like disk files of the format: offsets are 32-bit.
constexpr std::int64_t kMaxImage = 0x7FFFFFFF;

} // namespace

TNqDBMemoryStream::TNqDBMemoryStream() : TNqDBMemoryStream(TBytes{}) {}

TNqDBMemoryStream::TNqDBMemoryStream(TBytes image) : FImage(std::move(image)) {
    auto& table = Streams();
    std::lock_guard lock(table.Mutex);
    // Numbers only increase while the process runs, so a stale name finds nothing rather than a
    // newer stream.
    FId = table.NextId++;
    table.Streams[FId] = this;
}

TNqDBMemoryStream::~TNqDBMemoryStream() {
    auto& table = Streams();
    std::lock_guard lock(table.Mutex);
    table.Streams.erase(FId);
}

std::string TNqDBMemoryStream::Name() const {
    char buf[24];
    std::snprintf(buf, sizeof buf, ":%llX", static_cast<unsigned long long>(FId));
    return buf;
}

TNqDBMemoryStream* TNqDBMemoryStream::Find(const std::string& name) {
    // One to sixteen hex digits, so the parsed value fits in 64 bits without wrapping; for example
    // ":1a" and ":1A" both give 26.
    if (name.size() < 2 || name.size() > 17 || name[0] != ':')
        return nullptr;
    std::uint64_t id = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return nullptr;
        id = id << 4 | static_cast<std::uint64_t>(digit);
    }
    auto& table = Streams();
    std::lock_guard lock(table.Mutex);
    const auto it = table.Streams.find(id);
    return it == table.Streams.end() ? nullptr : it->second;
}

std::size_t TNqDBMemoryStream::ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    if (offset < 0 || offset >= Size())
        return 0;
    const std::size_t n = std::min(size, FImage.size() - static_cast<std::size_t>(offset));
    if (n > 0)
        std::memcpy(data, FImage.data() + offset, n);
    return n;
}

void TNqDBMemoryStream::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > kMaxImage)
        throw ENqDBError("Memory database image would exceed 2 GiB");
    const auto end = static_cast<std::size_t>(offset) + size;
    // Writing past the end zero-fills the gap: a 10-byte image written with 4 bytes at offset 20
    // grows to 24 bytes, with bytes 10 to 19 zero.
    if (end > FImage.size())
        FImage.resize(end, 0);
    if (size > 0)
        std::memcpy(FImage.data() + offset, data, size);
}
