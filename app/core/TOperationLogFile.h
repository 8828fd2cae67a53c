#pragma once

#include <cstdint>
#include <string>

// The operation log on disk: lines appended to one file, which moves aside to "<file>.1" (replacing
// the one there) before a line would take it past the size limit, so at most two files are kept.
//
// Every line goes out in one write to a file opened for appending, under an exclusive lock, so that the
// program and vellcrest-cli may log at the same time without mixing or losing lines, or moving the file
// aside twice.
class TOperationLogFile {
public:
    static constexpr uint64_t DefaultRotateSize = 1024 * 1024;

    // Path empty: there is nowhere to log (no home folder); every append fails.
    explicit TOperationLogFile(std::string Path, uint64_t RotateSize = DefaultRotateSize)
        : FilePath(std::move(Path)), RotateSize(RotateSize) {}

    [[nodiscard]] const std::string& Path() const { return FilePath; }

    // Appends Line and a line end, creating the folder (mode 0700) and the file (0600) when missing.
    // Empty when the line was written; otherwise why not (the system's reason), and nothing changed.
    [[nodiscard]] std::string Append(const std::string& Line) const;

private:
    std::string FilePath;
    uint64_t RotateSize;
};

// $XDG_STATE_HOME/vellcrest/vellcrest.log; without an absolute XDG_STATE_HOME, ~/.local/state as the
// XDG base directories say. Empty when there is no home folder either.
[[nodiscard]] std::string OperationLogPath();
