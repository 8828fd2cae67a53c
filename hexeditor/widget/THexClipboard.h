#pragma once

#include "THexClipFormats.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class THexEditorEx;
class THexMimeData;

// The editor's side of the system clipboard: makes the data object of the selection, places it on the
// clipboard and takes bytes out of what a paste or a drop offers. Owned by its editor.
class THexClipboard {
public:
    explicit THexClipboard(THexEditorEx& editor);
    THexClipboard(const THexClipboard&) = delete;
    THexClipboard& operator=(const THexClipboard&) = delete;

    // A data object with a copy of the selection (empty when there is none).
    [[nodiscard]] std::unique_ptr<THexMimeData> MakeMimeData() const;
    // Places the data object of the selection on the clipboard and remembers it.
    void Copy();
    // The data object this editor placed, while it is still the clipboard's content.
    [[nodiscard]] const QMimeData* OwnClipboardData() const;
    // The editor goes away: its data still on the clipboard stays there (keep) or is cleared.
    void Release(bool keep);

    // The formats of `mime` a paste or drop accepts, best first.
    [[nodiscard]] std::vector<THexClipFormat> AcceptedFormats(const QMimeData* mime) const;
    // The bytes `mime` stands for; asks the user (TFormatSelDialog) when several other formats are
    // offered and `mayAsk`, else takes the best one. The format chosen is remembered apart for drops
    // and for pastes. Nothing when the user cancelled; empty data when the data holds no bytes.
    // `link`: a dropped file list gives the file names instead of the first file's content.
    [[nodiscard]] std::optional<std::vector<uint8_t>> TakeData(const QMimeData& mime, bool forDrop, bool link,
                                                               bool mayAsk);

private:
    [[nodiscard]] std::optional<THexClipFormat> ChooseFormat(const std::vector<THexClipFormat>& accepted,
                                                             bool forDrop, bool mayAsk);

    THexEditorEx& Editor_;
    QPointer<QMimeData> Placed_;
};
