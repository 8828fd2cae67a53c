#include "TransferChunk.h"

#include <algorithm>

int32_t TransferChunkSize(bool ForRead, int ChipTypeIndex, int32_t ChipSize) {
    const int32_t base = ChipSize < 256 ? 128 : 256;
    if (ForRead && (ChipTypeIndex == ctSpiFlash25 || ChipTypeIndex == fmSpiEeprom25))
        return 16 * base - 164;
    return base;
}

int32_t TransferChunkSize(bool ForRead, const TSelectedChip& Chip) {
    const int32_t chunk = TransferChunkSize(ForRead, Chip.Family, Chip.ChipInfo.Size);
    // A fourth address byte would push a full fast-read frame one byte past the largest transfer.
    if (ForRead && Chip.Family == ctSpiFlash25 && Chip.ChipInfo.UsesFourByteAddresses())
        return chunk - 1;
    return chunk;
}

int32_t TransferLength(int32_t Position, int32_t Chunk, int32_t End) {
    if (Position >= End || Chunk <= 0)
        return 0;
    return std::min(Chunk, End - Position);
}
