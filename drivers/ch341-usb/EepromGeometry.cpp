#include "EepromGeometry.h"

#include "EepromSharedPage.h"

namespace {

constexpr uint32_t LastModel = 12;
constexpr uint32_t BlockModel = 10; // the 128 KiB class, where the parts differ
// Model numbers after the last size class name a size class with its family's layout; a driver that
// predates them refuses them, so such a part is never addressed with another family's layout.
constexpr uint32_t Model1025 = 13; // the 128 KiB class, Microchip 24xx1025 layout
constexpr uint8_t DeviceWrite = 0xA0;

struct TModelLayout {
    uint32_t addressBytes;
    std::array<uint8_t, 3> blockBits;
};

// From the size classes' datasheets: 24C04/08/16 carry A8-A10 in bits 1-3 (pins they replace are
// unused); 24C32-24C512 carry none; 24C1024 (P0), 24C2048 and 24C4096 carry A16-A18 from bit 1 up.
constexpr TModelLayout Layouts[LastModel + 1] = {
    {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {1, 0, 0}}, {1, {1, 2, 0}}, {1, {1, 2, 3}},
    {2, {0, 0, 0}}, {2, {0, 0, 0}}, {2, {0, 0, 0}}, {2, {0, 0, 0}}, {2, {0, 0, 0}},
    {2, {1, 0, 0}}, {2, {1, 2, 0}}, {2, {1, 2, 3}},
};

// Model 10 by family: 24xx1025 has its block bit B0 where the others have their A2 pin.
constexpr std::array<uint8_t, 3> BlockBits1024{1, 0, 0};
constexpr std::array<uint8_t, 3> BlockBits1025{3, 0, 0};
constexpr std::array<uint8_t, 3> BlockBits1026{1, 0, 0};

} // namespace

std::optional<TEepromGeometry> TEepromGeometry::OfModel(uint32_t model, TEepromAddressing addressing) {
    if (model == Model1025 && addressing == TEepromAddressing::Standard)
        return OfModel(BlockModel, TEepromAddressing::Block1025);
    if (model > LastModel || (addressing != TEepromAddressing::Standard && model != BlockModel))
        return std::nullopt;
    const uint32_t size = 128u << model;
    // A page write as large as every part of this size takes without wrapping round its page.
    const uint32_t writeChunk = EepromSharedPage[model];
    std::array<uint8_t, 3> blockBits = Layouts[model].blockBits;
    if (model == BlockModel)
        blockBits = addressing == TEepromAddressing::Block1025   ? BlockBits1025
                    : addressing == TEepromAddressing::Block1026 ? BlockBits1026
                                                                 : BlockBits1024;
    return TEepromGeometry(size, Layouts[model].addressBytes, writeChunk, blockBits);
}

uint8_t TEepromGeometry::DeviceByte(uint32_t address) const {
    const uint32_t high = address >> (8 * addressBytes_);
    uint8_t device = DeviceWrite;
    for (std::size_t k = 0; k < blockBits_.size() && blockBits_[k] != 0; ++k)
        device |= static_cast<uint8_t>(((high >> k) & 1u) << blockBits_[k]);
    return device;
}

void TEepromGeometry::WordAddress(uint32_t address, uint8_t out[2]) const {
    if (addressBytes_ == 2) {
        out[0] = static_cast<uint8_t>(address >> 8);
        out[1] = static_cast<uint8_t>(address);
    } else {
        out[0] = static_cast<uint8_t>(address);
    }
}
