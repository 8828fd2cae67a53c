#include "TOperationLogFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Reason(int Error) {
    return std::system_category().message(Error);
}

// Like mkdir -p, but every folder it makes is the user's alone, as the XDG base directories ask.
std::string MakeFolders(const fs::path& Folder) {
    fs::path prefix;
    for (const auto& part : Folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return Reason(errno);
    }
    return {};
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd) : Fd(Fd) {}
    ~TFileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    [[nodiscard]] int Get() const { return Fd; }

private:
    int Fd;
};

bool WriteAll(int Fd, const std::string& Text) {
    size_t done = 0;
    while (done < Text.size()) {
        const ssize_t written = ::write(Fd, Text.data() + done, Text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

std::string TOperationLogFile::Append(const std::string& Line) const {
    if (FilePath.empty())
        return "no home folder";
    const fs::path path(FilePath);
    if (std::string error = MakeFolders(path.parent_path()); !error.empty())
        return error;
    const std::string text = Line + "\n";
    // Another program may move the file aside between our open and our lock: then the file we hold is
    // the old one, and we open again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const TFileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (file.Get() < 0)
            return Reason(errno);
        int locked = 0;
        while ((locked = ::flock(file.Get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0)
            return Reason(errno);
        struct stat opened {};
        struct stat named {};
        if (::fstat(file.Get(), &opened) != 0)
            return Reason(errno);
        if (::stat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev)
            continue;
        const auto size = static_cast<uint64_t>(opened.st_size);
        if (size > 0 && size + text.size() > RotateSize) {
            if (::rename(path.c_str(), (FilePath + ".1").c_str()) != 0)
                return Reason(errno);
            continue;
        }
        if (!WriteAll(file.Get(), text)) {
            const int error = errno != 0 ? errno : EIO;
            // A part of a line (a full disk) would join the next line: it is taken back.
            (void)::ftruncate(file.Get(), opened.st_size);
            return Reason(error);
        }
        return {};
    }
    return Reason(EBUSY);
}

std::string OperationLogPath() {
    fs::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = fs::path(home) / ".local" / "state";
    else
        return {};
    return (base / "vellcrest" / "vellcrest.log").string();
}
