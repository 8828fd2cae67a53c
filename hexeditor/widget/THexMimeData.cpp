#include "THexMimeData.h"

#include "HexClipData.h"
#include "THexClipFormats.h"

namespace {

[[nodiscard]] QByteArray ToByteArray(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

} // namespace

THexMimeData::THexMimeData(std::vector<uint8_t> bytes, bool asHexText, bool swapNibbles)
    : Bytes_(std::move(bytes)), AsHexText_(asHexText), SwapNibbles_(swapNibbles) {}

QStringList THexMimeData::formats() const {
    return {QString::fromLatin1(HexPrivateMime), QString::fromLatin1(HexTextMime),
            QString::fromLatin1(HexFileContentsMime), QString::fromLatin1(HexRegEditMime)};
}

bool THexMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType, Qt::CaseInsensitive);
}

QVariant THexMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    const int count = static_cast<int>(Bytes_.size());
    const QString mime = mimeType.toLower();
    QByteArray data;
    if (mime == QLatin1String(HexPrivateMime)) {
        data = ToByteArray(BuildPrivateClipData(Bytes_.data(), count));
    } else if (mime == QLatin1String(HexTextMime)) {
        const std::string text = ClipTextOfBytes(Bytes_.data(), count, AsHexText_, SwapNibbles_);
        data = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        // A reader asking for a string gets the text as Latin-1 characters, one per byte.
        if (type.id() == QMetaType::QString)
            return QString::fromLatin1(data);
    } else if (mime == QLatin1String(HexFileContentsMime)) {
        data = ToByteArray(Bytes_);
    } else if (mime == QLatin1String(HexRegEditMime)) {
        data = ToByteArray(BuildRegEditHexData(Bytes_.data(), count));
    } else {
        return {};
    }
    return data;
}
