#pragma once

#include <stdexcept>
#include <string>

// Every error the hex editor raises: the operation stopped and the editor's state is as before the
// failing step. The text is shown to the user as it stands.
class EHexEditor : public std::runtime_error {
public:
    explicit EHexEditor(const std::string& message) : std::runtime_error(message) {}
};

// A file that cannot be opened for the requested access (saving over a read-only document).
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& message) : std::runtime_error(message) {}
};

// A file that could not be written, created, renamed or deleted; the text carries the system's reason.
class EHexFileError : public std::runtime_error {
public:
    explicit EHexFileError(const std::string& message) : std::runtime_error(message) {}
};

namespace hexdetail {

// printf-style formatting for the editor's message texts.
[[nodiscard]] std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline constexpr const char* sOutOfBounds = "Data position/length out of data bounds";
inline constexpr const char* sInvalidSelectionStart = "Invalid selection start";
inline constexpr const char* sInvalidSelectionEnd = "Invalid selection end";
inline constexpr const char* sFixedFileSize = "Cannot change fixed filesize";
inline constexpr const char* sCannotUpdateUndo = "Cannot update undo storage";
inline constexpr const char* sInvalidBytesPerLine = "Invalid bytes per line argument";
inline constexpr const char* sInvalidBytesPerUnit = "Invalid bytes per unit value %d, allowed: 1,2,4,8";
inline constexpr const char* sUnicodeBytesPerUnit = "BytesPerUnit must be set to 2 in unicode mode";
inline constexpr const char* sTranslationInUnicode = "Translations cannot be used in unicode mode";
inline constexpr const char* sUnicodeOddSize = "Cannot use unicode mode with odd-sized files";
inline constexpr const char* sInvalidBookmark = "Invalid bookmark index";

} // namespace hexdetail
