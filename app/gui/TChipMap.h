#pragma once

#include "TBufferBlockCache.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A slim strip beside the editor that shows the whole buffer top to bottom, 4 KiB sector by sector:
// blank (all 0xFF), used, not yet known, and the sectors a compare or verify found different. Painting
// reads the block cache's states only (never the data), so it costs the same for any buffer size
// that fits the strip's pixel rows many times over. A click jumps to the sector under the mouse.
class TChipMap : public QWidget {
    Q_OBJECT

public:
    TChipMap(const TBufferBlockCache& Cache, QWidget* Parent);

    // Sectors holding a differing byte (by block index); cleared by ClearDifferences.
    void SetDifferences(std::vector<bool> Blocks);
    void ClearDifferences();
    [[nodiscard]] bool HasDifferences() const { return DiffCount > 0; }
    // The tooltip texts: a sector's range and its state (unknown, blank, used, different).
    void SetTexts(const std::string& SectorFormat, const std::array<std::string, 4>& States);

    // The first address of the sector shown at pixel row Y.
    [[nodiscard]] uint64_t AddressAt(int Y) const;
    // Where the sector holding Address is drawn (its first pixel row).
    [[nodiscard]] int RowOf(uint64_t Address) const;

    std::function<void(uint64_t Address)> OnJump;

    [[nodiscard]] QSize sizeHint() const override { return {14, 100}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {14, 20}; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    enum TLook { lkUnknown, lkBlank, lkUsed, lkDiffers };
    // The look of blocks [First, Last): a difference wins, then used, then unknown, then blank.
    [[nodiscard]] TLook LookOf(size_t First, size_t Last) const;
    // The blocks pixel row Y stands for.
    [[nodiscard]] std::pair<size_t, size_t> BlocksAt(int Y) const;

    const TBufferBlockCache& Cache;
    std::vector<bool> Diffs;
    size_t DiffCount = 0;
    std::string SectorFormat;
    std::array<std::string, 4> StateTexts;
};
