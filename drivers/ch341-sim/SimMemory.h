#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The cells of an emulated memory chip, optionally mirrored in an image file. The file is loaded when the
// memory is made (created full of 0xFF when missing or empty) and every committed range is written back
// at once, so the file always holds the chip's content without rewriting it whole for a small change.
class TSimMemory {
public:
    // Throws std::runtime_error when the image cannot be opened, read or created, or holds a different
    // number of bytes than the chip.
    TSimMemory(std::size_t size, const std::string& imagePath);
    ~TSimMemory();

    TSimMemory(const TSimMemory&) = delete;
    TSimMemory& operator=(const TSimMemory&) = delete;

    [[nodiscard]] std::size_t Size() const { return cells_.size(); }
    [[nodiscard]] uint8_t* Data() { return cells_.data(); }
    [[nodiscard]] const uint8_t* Data() const { return cells_.data(); }

    // Writes the range back to the image file; a failed write is reported on stderr once and the chip
    // goes on from memory.
    void Commit(std::size_t offset, std::size_t length);

private:
    std::vector<uint8_t> cells_;
    std::string imagePath_;
    int fd_ = -1;
    bool writeFailureReported_ = false;
};
