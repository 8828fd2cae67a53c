#pragma once

#include <QMimeData>

#include <cstdint>
#include <vector>

// What a copy or a drag offers: a private copy of the selected bytes, taken when the object is made
// (later edits do not change it), with the hex-text and nibble settings of that moment. Each format is
// rendered only when a reader asks for it; the object needs nothing of the editor, so it may outlive it
// on the clipboard.
class THexMimeData : public QMimeData {
    Q_OBJECT

public:
    THexMimeData(std::vector<uint8_t> bytes, bool asHexText, bool swapNibbles);

    [[nodiscard]] const std::vector<uint8_t>& Bytes() const { return Bytes_; }
    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override;

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::vector<uint8_t> Bytes_;
    bool AsHexText_;
    bool SwapNibbles_;
};
