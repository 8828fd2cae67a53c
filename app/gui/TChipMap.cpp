#include "TChipMap.h"

#include "FormatText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

std::string Hex8(uint64_t Value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIX64, Value);
    return text;
}

} // namespace

TChipMap::TChipMap(const TBufferBlockCache& Cache, QWidget* Parent) : QWidget(Parent), Cache(Cache) {
    setObjectName("ChipMap");
    setFixedWidth(14);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TChipMap::SetDifferences(std::vector<bool> Blocks) {
    Diffs = std::move(Blocks);
    DiffCount = static_cast<size_t>(std::count(Diffs.begin(), Diffs.end(), true));
    update();
}

void TChipMap::ClearDifferences() {
    if (DiffCount == 0 && Diffs.empty())
        return;
    Diffs.clear();
    DiffCount = 0;
    update();
}

void TChipMap::SetTexts(const std::string& Format, const std::array<std::string, 4>& States) {
    SectorFormat = Format;
    StateTexts = States;
}

std::pair<size_t, size_t> TChipMap::BlocksAt(int Y) const {
    const size_t count = Cache.BlockCount();
    const auto rows = static_cast<size_t>(std::max(height(), 1));
    const auto y = static_cast<size_t>(std::clamp(Y, 0, static_cast<int>(rows) - 1));
    const size_t first = y * count / rows;
    return {first, std::max(first + 1, (y + 1) * count / rows)};
}

uint64_t TChipMap::AddressAt(int Y) const {
    if (Cache.BlockCount() == 0)
        return 0;
    return static_cast<uint64_t>(BlocksAt(Y).first) * TBufferBlockCache::BlockSize;
}

int TChipMap::RowOf(uint64_t Address) const {
    const size_t count = Cache.BlockCount();
    if (count == 0)
        return 0;
    const uint64_t block = std::min<uint64_t>(Address / TBufferBlockCache::BlockSize, count - 1);
    // The first row whose blocks reach this one.
    return static_cast<int>((block * static_cast<uint64_t>(height()) + count - 1) / count);
}

TChipMap::TLook TChipMap::LookOf(size_t First, size_t Last) const {
    Last = std::min(Last, Cache.BlockCount());
    bool used = false;
    bool unknown = false;
    const bool anyDiff = DiffCount > 0;
    for (size_t block = First; block < Last; ++block) {
        if (anyDiff && block < Diffs.size() && Diffs[block])
            return lkDiffers;
        switch (Cache.State(block)) {
        case TBufferBlockCache::TBlockState::Used:
            used = true;
            break;
        case TBufferBlockCache::TBlockState::Unknown:
            unknown = true;
            break;
        default:
            break;
        }
    }
    return used ? lkUsed : unknown ? lkUnknown : lkBlank;
}

void TChipMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    static const QColor colors[] = {QColor(200, 200, 200), QColor(255, 255, 255), QColor(40, 90, 170),
                                    QColor(220, 30, 30)};
    if (Cache.BlockCount() == 0) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Rows of the same look are drawn as one rectangle.
    int runStart = 0;
    TLook runLook = LookOf(BlocksAt(0).first, BlocksAt(0).second);
    for (int y = 1; y <= height(); ++y) {
        const TLook look = y < height() ? LookOf(BlocksAt(y).first, BlocksAt(y).second) : lkUnknown;
        if (y < height() && look == runLook)
            continue;
        painter.fillRect(0, runStart, width(), y - runStart, colors[runLook]);
        runStart = y;
        runLook = look;
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TChipMap::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || Cache.BlockCount() == 0)
        return;
    if (OnJump)
        OnJump(AddressAt(static_cast<int>(Event->position().y())));
}

bool TChipMap::event(QEvent* Event) {
    if (Event->type() != QEvent::ToolTip || Cache.BlockCount() == 0)
        return QWidget::event(Event);
    const auto* help = static_cast<QHelpEvent*>(Event);
    const auto [first, last] = BlocksAt(help->pos().y());
    const uint64_t end =
        std::min<uint64_t>(static_cast<uint64_t>(last) * TBufferBlockCache::BlockSize, Cache.Length());
    const std::string text =
        FormatText(SectorFormat, {Hex8(static_cast<uint64_t>(first) * TBufferBlockCache::BlockSize),
                                  Hex8(end == 0 ? 0 : end - 1), StateTexts[LookOf(first, last)]});
    QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
    return true;
}
