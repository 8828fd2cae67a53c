#pragma once

#include "THexTypes.h"

#include <vector>

// What the grid's geometry depends on; pixel sizes come from the font.
struct THexLayoutSettings {
    int CharWidth = 8;  // W: the width of "w"
    int RowHeight = 18; // H: the height of a text line plus 2
    int BytesPerRow = 16;
    int BytesPerColumn = 2;
    int BytesPerBlock = -1;
    bool SeparateBlocksInCharField = true;
    bool Unicode = false;
    int RulerUnit = 1; // the effective ruler unit
    int GutterWidth = 78;
    bool ShowRuler = false;
};

// A cell of the grid: column and row. Row 0 is the ruler, row 1 an empty spacer, data rows start at 2.
struct THexCell {
    int Col = 0;
    int Row = 0;
    friend bool operator==(const THexCell&, const THexCell&) = default;
};

// The grid's columns and rows for one set of settings, in unscrolled pixels:
//   0 offset gutter | 1 spacer | 2 .. 2R+1 hex digits | 2R+2 separator | character cells.
// Built whenever a setting changes; painting, hit testing and caret placement only read it.
class THexLayout {
public:
    static constexpr int GutterCol = 0;
    static constexpr int SpacerCol = 1;
    static constexpr int FirstHexCol = 2;
    static constexpr int FirstDataRow = 2;
    static constexpr int SpacerWidth = 6;

    void Build(const THexLayoutSettings& settings);

    [[nodiscard]] const THexLayoutSettings& Settings() const { return Settings_; }
    [[nodiscard]] int ColCount() const { return static_cast<int>(Widths_.size()); }
    [[nodiscard]] int ColWidth(int col) const { return Widths_[static_cast<size_t>(col)]; }
    // The left edge of a column with no horizontal scrolling.
    [[nodiscard]] int ColLeft(int col) const { return Lefts_[static_cast<size_t>(col)]; }
    [[nodiscard]] int TotalWidth() const { return Lefts_.back(); }
    // Gutter and spacer: the part that does not scroll sideways.
    [[nodiscard]] int FixedWidth() const { return Lefts_[FirstHexCol]; }
    // The scrolled column under the unscrolled x (>= FixedWidth); the last column beyond the right edge.
    [[nodiscard]] int ColAtX(int x) const;

    [[nodiscard]] int RulerHeight() const { return Settings_.ShowRuler ? Settings_.RowHeight + 3 : 0; }
    [[nodiscard]] int RowHeight() const { return Settings_.RowHeight; }
    [[nodiscard]] int CharWidth() const { return Settings_.CharWidth; }

    [[nodiscard]] int SeparatorCol() const { return 2 * Settings_.BytesPerRow + 2; }
    [[nodiscard]] int LastHexCol() const { return SeparatorCol() - 1; }
    [[nodiscard]] int FirstCharCol() const { return SeparatorCol() + 1; }
    [[nodiscard]] int LastCol() const { return ColCount() - 1; }
    [[nodiscard]] bool IsHexCol(int col) const { return col >= FirstHexCol && col < SeparatorCol(); }
    [[nodiscard]] bool IsCharCol(int col) const { return col > SeparatorCol() && col < ColCount(); }
    [[nodiscard]] int BytesPerCharCell() const { return Settings_.Unicode ? 2 : 1; }

    // The byte (within its row) that a hex or character column shows.
    [[nodiscard]] int ByteInRow(int col) const;
    // The caret cell of a data cell; the position may lie beyond the data.
    [[nodiscard]] THexCaret CaretOfCell(const THexCell& cell) const;
    [[nodiscard]] THexCell CellOfCaret(const THexCaret& caret) const;
    // The first hex cell of a position's byte and its character cell.
    [[nodiscard]] THexCell HexCellOf(int position) const { return CellOfCaret({position, false, false}); }
    [[nodiscard]] THexCell CharCellOf(int position) const { return CellOfCaret({position, true, false}); }

    // The width the hex and character cells of `bytesPerRow` bytes need under `settings`.
    [[nodiscard]] static int DataCellsWidth(THexLayoutSettings settings, int bytesPerRow);

private:
    THexLayoutSettings Settings_;
    std::vector<int> Widths_;
    std::vector<int> Lefts_; // one more than Widths_: the right edge of the last column
};
