#pragma once

// A database image in memory, owned by the caller. While it exists it is reachable under its
// medium name, ":" followed by hexadecimal digits, which a database opens with the memory medium.
// The stream must outlive every database opened on it.

#include "NqBytes.h"
#include "NqDBStream.h"

#include <string>

class TNqDBMemoryStream : public TNqDBStream {
public:
    TNqDBMemoryStream();
    explicit TNqDBMemoryStream(TBytes image);
    ~TNqDBMemoryStream() override;
    TNqDBMemoryStream(const TNqDBMemoryStream&) = delete;
    TNqDBMemoryStream& operator=(const TNqDBMemoryStream&) = delete;

    // ":" and the stream's number in hexadecimal.
    [[nodiscard]] std::string Name() const;
    // The live stream a medium name designates (digits in either case), or null.
    [[nodiscard]] static TNqDBMemoryStream* Find(const std::string& name);

    [[nodiscard]] const TBytes& Image() const { return FImage; }

    [[nodiscard]] std::int64_t Size() const override { return static_cast<std::int64_t>(FImage.size()); }
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    void WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;

private:
    std::uint64_t FId;
    TBytes FImage;
};
