#include "THexEditorCoreEx.h"

#include "EHexEditor.h"
#include "THexBusyCursor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using hexdetail::FormatMessage;

namespace {

constexpr int BlockSize = 61440;

std::string SystemError(int error) {
    return std::strerror(error);
}

// A file descriptor that is closed (and its file removed unless kept) on every way out.
class TTempFile {
public:
    explicit TTempFile(const std::string& target) {
        for (int attempt = 0; attempt < 100 && Fd_ < 0; ++attempt) {
            Name_ = target + ".vellcrest-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            Fd_ = open(Name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (Fd_ < 0 && errno != EEXIST)
                break;
        }
        if (Fd_ < 0)
            Error_ = errno;
    }
    ~TTempFile() {
        Close();
        if (!Kept_)
            unlink(Name_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    [[nodiscard]] int Fd() const { return Fd_; }
    [[nodiscard]] int Error() const { return Error_; }
    [[nodiscard]] const std::string& Name() const { return Name_; }
    int Close() {
        int result = 0;
        if (Fd_ >= 0)
            result = close(Fd_);
        Fd_ = -1;
        return result;
    }
    void Keep() { Kept_ = true; }

private:
    std::string Name_;
    int Fd_ = -1;
    int Error_ = 0;
    bool Kept_ = false;
};

// Writes all of data, retrying short writes; 0 or the errno of the failure.
int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

} // namespace

void THexEditorCoreEx::WriteRange(const void* source, int position, int count) {
    THexEditorCore::WriteRange(source, position, count);
    SetModifiedFlag(true);
}

void THexEditorCoreEx::WriteToFile(const std::string& fileName, bool markUnmodified) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool ownName = fileName == DocumentName();
    if (ownName && DocumentReadOnly())
        throw EFOpenError(FormatMessage("Cannot save readonly file %s.", DocumentName().c_str()));
    const bool existed = fs::exists(fileName, ec);
    const bool backup = ownName && CreateBackup_ && CanSave() && existed;

    // A symbolic link stays a link: its target gets the new content.
    const bool isLink = fs::is_symlink(fileName, ec);
    std::string target = fileName;
    if (isLink) {
        const fs::path resolved = fs::weakly_canonical(fileName, ec);
        if (!ec)
            target = resolved.string();
    }

    TTempFile temp(target);
    if (temp.Fd() < 0)
        throw EHexFileError(FormatMessage("Cannot create file \"%s\". %s", fileName.c_str(),
                                          SystemError(temp.Error()).c_str()));
    struct stat old {};
    if (existed && stat(target.c_str(), &old) == 0)
        fchmod(temp.Fd(), old.st_mode & 07777);

    const auto failed = [&](int error) {
        return EHexFileError(FormatMessage("Cannot write file \"%s\". %s. The file was left as it was.",
                                           fileName.c_str(), SystemError(error).c_str()));
    };
    {
        THexBusyCursor busy;
        const int total = DataLength();
        int lastPercent = -1;
        for (int position = 0; position < total; position += BlockSize) {
            const int remaining = total - position;
            if (OnProgress) {
                const int percent = remaining <= BlockSize
                                        ? 100
                                        : static_cast<int>((int64_t{position} * 100 + total / 2) / total);
                if (percent != lastPercent || remaining <= BlockSize) {
                    lastPercent = percent;
                    bool cancel = false;
                    OnProgress(*this, THexProgressKind::pkSave, fileName, percent, cancel);
                    if (cancel)
                        throw EHexEditor("Operation cancelled");
                }
            }
            const int block = std::min(remaining, BlockSize);
            if (const int error = WriteAll(temp.Fd(), Data() + position, static_cast<size_t>(block)))
                throw failed(error);
        }
        if (fsync(temp.Fd()) != 0 && errno != EINVAL)
            throw failed(errno);
        if (temp.Close() != 0)
            throw failed(errno);
        Refresh();
    }

    if (backup) {
        const std::string backupName = DocumentName() + BackupExtension_;
        if (fs::exists(fs::symlink_status(backupName, ec)) && unlink(backupName.c_str()) != 0)
            throw EHexEditor(FormatMessage("Cannot delete previous backup %s. (%s)", backupName.c_str(),
                                           SystemError(errno).c_str()));
        bool made = false;
        if (isLink) {
            fs::copy_file(target, backupName, ec);
            made = !ec;
            errno = ec.value();
        } else {
            made = rename(fileName.c_str(), backupName.c_str()) == 0;
        }
        if (!made)
            throw EHexEditor(FormatMessage("Cannot create backup %s. (%s)", backupName.c_str(),
                                           SystemError(errno).c_str()));
        if (rename(temp.Name().c_str(), target.c_str()) != 0) {
            const int error = errno;
            if (!isLink)
                rename(backupName.c_str(), fileName.c_str());
            throw failed(error);
        }
    } else if (rename(temp.Name().c_str(), target.c_str()) != 0) {
        throw failed(errno);
    }
    temp.Keep();

    if (markUnmodified) {
        SetDataModified(false); // also empties the change marks and the history
        SetDocumentReadOnly(false);
        SetDocumentName(fileName);
    }
}
