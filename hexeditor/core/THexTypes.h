#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Small value types and event signatures shared by the editor's model and its widget.

// A caret cell: the byte, the field and, in the hex field, which of the two digit cells.
struct THexCaret {
    int Position = 0;
    bool InCharField = false;
    bool LowNibble = false; // on the second digit cell of the byte (hex field only)

    friend bool operator==(const THexCaret&, const THexCaret&) = default;
};

// One of the ten bookmarks; Position -1 when unset.
struct THexBookmark {
    int Position = -1;
    bool InCharField = false;

    friend bool operator==(const THexBookmark&, const THexBookmark&) = default;
};

inline constexpr int HexBookmarkCount = 10;

// The selection as stored: Anchor -1 means none, else bytes Low..High inclusive are selected.
struct THexSelection {
    int Anchor = -1;
    int Low = -1;
    int High = -1;

    [[nodiscard]] bool Empty() const { return Anchor == -1; }
    friend bool operator==(const THexSelection&, const THexSelection&) = default;
};

enum class THexProgressKind : uint8_t { pkLoad, pkSave, pkFind };

enum class THexTranslationKind : uint8_t { tkAsIs, tkDos8, tkASCII, tkMac, tkBCD, tkCustom };

class THexEditorCore;

using THexNotifyEvent = std::function<void(THexEditorCore& sender)>;
// Writes the text shown for Number into offsetText.
using THexGetOffsetTextEvent =
    std::function<void(THexEditorCore& sender, int64_t number, std::string& offsetText)>;
// Progress of file writing and searching; setting cancel asks the operation to stop.
using THexProgressEvent = std::function<void(THexEditorCore& sender, THexProgressKind kind,
                                             const std::string& name, int percent, bool& cancel)>;
