#include "THexClipboard.h"

#include "TFormatSelDialog.h"
#include "THexBusyCursor.h"
#include "THexEditorEx.h"
#include "THexMimeData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>

namespace {

// The format last chosen in the selection dialog during this run, apart for drops and for pastes.
std::string& RememberedFormat(bool forDrop) {
    static std::string drop;
    static std::string paste;
    return forDrop ? drop : paste;
}

[[nodiscard]] QClipboard* Clipboard() {
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

THexClipboard::THexClipboard(THexEditorEx& editor) : Editor_(editor) {}

void THexClipboard::Release(bool keep) {
    // The data object holds its own copy of the bytes, so keeping it needs nothing from the editor.
    if (!keep && OwnClipboardData() != nullptr)
        Clipboard()->clear();
    Placed_.clear();
}

std::unique_ptr<THexMimeData> THexClipboard::MakeMimeData() const {
    const THexEditorCore& core = Editor_.Core();
    std::vector<uint8_t> bytes;
    if (core.SelectionAvailable()) {
        const THexBusyCursor busy;
        bytes.assign(core.Data() + core.SelectionLow(),
                     core.Data() + core.SelectionLow() + core.SelectionLength());
    }
    return std::make_unique<THexMimeData>(std::move(bytes), core.ClipboardAsHexText(), core.SwapNibbles());
}

void THexClipboard::Copy() {
    QClipboard* clipboard = Clipboard();
    if (clipboard == nullptr)
        return;
    std::unique_ptr<THexMimeData> data = MakeMimeData();
    Placed_ = data.get();
    clipboard->setMimeData(data.release());
}

const QMimeData* THexClipboard::OwnClipboardData() const {
    QClipboard* clipboard = Clipboard();
    if (Placed_.isNull() || clipboard == nullptr || clipboard->mimeData() != Placed_.data())
        return nullptr;
    return Placed_.data();
}

std::vector<THexClipFormat> THexClipboard::AcceptedFormats(const QMimeData* mime) const {
    if (mime == nullptr)
        return {};
    std::vector<std::string> offered;
    for (const QString& format : mime->formats())
        offered.push_back(format.toStdString());
    std::vector<THexClipFormat> accepted =
        THexClipFormats::Accepted(offered, Editor_.SupportsOtherClipFormats());
    // A file list that names no local file gives nothing to read.
    const auto files = std::find_if(accepted.begin(), accepted.end(), [](const THexClipFormat& format) {
        return format.Kind == THexClipFormatKind::FileList;
    });
    if (files != accepted.end()) {
        const QList<QUrl> urls = mime->urls();
        if (std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
            accepted.erase(files);
    }
    return accepted;
}

std::optional<THexClipFormat> THexClipboard::ChooseFormat(const std::vector<THexClipFormat>& accepted,
                                                          bool forDrop, bool mayAsk) {
    const THexClipFormat& best = accepted.front();
    const std::vector<THexClipFormat> others = THexClipFormats::Others(accepted);
    if (!best.IsOther() || others.size() < 2 || !mayAsk)
        return best;
    std::string& remembered = RememberedFormat(forDrop);
    const auto last = std::find_if(others.begin(), others.end(),
                                   [&](const THexClipFormat& format) { return format.Mime == remembered; });
    THexEditorCore& core = Editor_.Core();
    TFormatSelDialog dialog(&Editor_, others,
                            last == others.end() ? 0 : static_cast<int>(last - others.begin()),
                            core.ClipboardAsHexText());
    if (!dialog.Run() || dialog.SelectedIndex() < 0)
        return std::nullopt;
    const THexClipFormat& chosen = others[static_cast<size_t>(dialog.SelectedIndex())];
    remembered = chosen.Mime;
    if (chosen.IsPlainText())
        core.SetClipboardAsHexText(dialog.HexText());
    return chosen;
}

std::optional<std::vector<uint8_t>> THexClipboard::TakeData(const QMimeData& mime, bool forDrop, bool link,
                                                            bool mayAsk) {
    const std::vector<THexClipFormat> accepted = AcceptedFormats(&mime);
    if (accepted.empty())
        return std::vector<uint8_t>{};
    const std::optional<THexClipFormat> format = ChooseFormat(accepted, forDrop, mayAsk);
    if (!format)
        return std::nullopt;
    if (format->Kind == THexClipFormatKind::FileList) {
        std::vector<std::string> paths;
        for (const QUrl& url : mime.urls()) {
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        }
        return THexClipFormats::BytesOfFiles(paths, link);
    }
    const THexEditorCore& core = Editor_.Core();
    const QByteArray raw = mime.data(QString::fromStdString(format->Mime));
    return THexClipFormats::BytesOf(format->Kind,
                                    std::string_view(raw.constData(), static_cast<size_t>(raw.size())),
                                    {core.ClipboardAsHexText(), core.SwapNibbles(), core.UnicodeBigEndian()});
}
