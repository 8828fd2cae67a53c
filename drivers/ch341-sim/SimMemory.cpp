#include "SimMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

// Runs pread or pwrite until the whole range is moved; false on an error or an unexpected end of file.
template <typename TData, typename TIo>
bool MoveAll(TIo io, int fd, TData* data, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t moved = io(fd, data, length, offset);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        data += moved;
        length -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t length, off_t offset) {
    return MoveAll(::pwrite, fd, data, length, offset);
}

bool ReadAll(int fd, uint8_t* data, std::size_t length) {
    return MoveAll(::pread, fd, data, length, 0);
}

} // namespace

TSimMemory::TSimMemory(std::size_t size, const std::string& imagePath)
    : cells_(size, 0xFF), imagePath_(imagePath) {
    if (imagePath_.empty())
        return;
    fd_ = ::open(imagePath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error(SystemError("cannot open the image file", imagePath_));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const std::string message = SystemError("cannot inspect the image file", imagePath_);
        ::close(fd_);
        throw std::runtime_error(message);
    }
    std::string failure;
    if (info.st_size == 0) {
        if (!WriteAll(fd_, cells_.data(), cells_.size(), 0))
            failure = SystemError("cannot fill the new image file", imagePath_);
    } else if (static_cast<uint64_t>(info.st_size) != size) {
        failure = "the image file '" + imagePath_ + "' holds " + std::to_string(info.st_size) +
                  " bytes, but the chip has " + std::to_string(size);
    } else if (!ReadAll(fd_, cells_.data(), cells_.size())) {
        failure = SystemError("cannot read the image file", imagePath_);
    }
    if (!failure.empty()) {
        ::close(fd_);
        throw std::runtime_error(failure);
    }
}

TSimMemory::~TSimMemory() {
    if (fd_ >= 0)
        ::close(fd_);
}

void TSimMemory::Commit(std::size_t offset, std::size_t length) {
    if (fd_ < 0 || length == 0 || offset >= cells_.size())
        return;
    length = std::min(length, cells_.size() - offset);
    if (!WriteAll(fd_, cells_.data() + offset, length, static_cast<off_t>(offset)) &&
        !writeFailureReported_) {
        writeFailureReported_ = true;
        std::fprintf(stderr, "ch341sim: %s\n",
                     SystemError("cannot write the image file", imagePath_).c_str());
    }
}
