#include "THexLayout.h"

#include <algorithm>

void THexLayout::Build(const THexLayoutSettings& settings) {
    Settings_ = settings;
    const int w = settings.CharWidth;
    const int r = settings.BytesPerRow;
    const int perColumn = std::max(settings.BytesPerColumn, 1);
    const bool blocks = settings.BytesPerBlock > 1;
    const int charCells = settings.Unicode ? r / 2 : r;

    Widths_.assign(static_cast<size_t>(2 * r + 3 + charCells), w);
    Widths_[GutterCol] = settings.GutterWidth;
    Widths_[SpacerCol] = SpacerWidth;
    for (int byte = 0; byte < r; ++byte) {
        int& low = Widths_[static_cast<size_t>(FirstHexCol + 2 * byte + 1)];
        if ((byte + 1) % perColumn == 0)
            low = 2 * w;
        if (blocks && (byte + 1) % settings.BytesPerBlock == 0)
            low += w;
    }
    Widths_[static_cast<size_t>(LastHexCol())] = 2 * w;
    Widths_[static_cast<size_t>(SeparatorCol())] = w;

    const int cellsPerBlock = settings.Unicode ? settings.BytesPerBlock / 2 : settings.BytesPerBlock;
    for (int cell = 0; cell < charCells; ++cell) {
        int width = w + 1;
        if (!settings.Unicode && settings.RulerUnit >= 2 && (cell + 1) % settings.RulerUnit == 0)
            width = w * 3 / 2 + 1;
        if (blocks && settings.SeparateBlocksInCharField && cellsPerBlock > 0 &&
            (cell + 1) % cellsPerBlock == 0)
            width += w;
        Widths_[static_cast<size_t>(FirstCharCol() + cell)] = width;
    }
    Widths_.back() = 2 * w + 1;

    Lefts_.assign(Widths_.size() + 1, 0);
    for (size_t col = 0; col < Widths_.size(); ++col)
        Lefts_[col + 1] = Lefts_[col] + Widths_[col];
}

int THexLayout::ColAtX(int x) const {
    const auto it = std::upper_bound(Lefts_.begin() + FirstHexCol, Lefts_.end(), x);
    return std::clamp(static_cast<int>(it - Lefts_.begin()) - 1, static_cast<int>(FirstHexCol), LastCol());
}

int THexLayout::ByteInRow(int col) const {
    if (col <= SeparatorCol())
        return std::max(col - FirstHexCol, 0) / 2;
    return (col - FirstCharCol()) * BytesPerCharCell();
}

THexCaret THexLayout::CaretOfCell(const THexCell& cell) const {
    const int rowStart = std::max(cell.Row - FirstDataRow, 0) * Settings_.BytesPerRow;
    THexCaret caret;
    caret.Position = rowStart + ByteInRow(cell.Col);
    caret.InCharField = cell.Col > SeparatorCol();
    caret.LowNibble = !caret.InCharField && cell.Col >= FirstHexCol && (cell.Col - FirstHexCol) % 2 == 1;
    return caret;
}

THexCell THexLayout::CellOfCaret(const THexCaret& caret) const {
    const int r = Settings_.BytesPerRow;
    const int inRow = caret.Position % r;
    THexCell cell{0, caret.Position / r + FirstDataRow};
    if (caret.InCharField)
        cell.Col = FirstCharCol() + inRow / BytesPerCharCell();
    else
        cell.Col = FirstHexCol + 2 * inRow + (caret.LowNibble ? 1 : 0);
    return cell;
}

int THexLayout::DataCellsWidth(THexLayoutSettings settings, int bytesPerRow) {
    settings.BytesPerRow = bytesPerRow;
    THexLayout layout;
    layout.Build(settings);
    return layout.TotalWidth() - layout.FixedWidth() - layout.ColWidth(layout.SeparatorCol());
}
