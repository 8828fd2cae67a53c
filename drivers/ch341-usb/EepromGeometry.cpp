#include "EepromGeometry.h"

namespace {

constexpr uint32_t LastModel = 12;
constexpr uint8_t DeviceWrite = 0xA0;
constexpr uint32_t BlockBitsMask = 0x07;

} // namespace

std::optional<TEepromGeometry> TEepromGeometry::OfModel(uint32_t model) {
    if (model > LastModel)
        return std::nullopt;
    const uint32_t size = 128u << model;
    const uint32_t addressBytes = model <= 4 ? 1 : 2;
    // 8-byte pages on the two smallest parts, at least 16 bytes on every larger one.
    const uint32_t writeChunk = model <= 1 ? 8 : 16;
    return TEepromGeometry(size, addressBytes, writeChunk);
}

uint8_t TEepromGeometry::DeviceByte(uint32_t address) const {
    const uint32_t block = (address >> (8 * addressBytes_)) & BlockBitsMask;
    return static_cast<uint8_t>(DeviceWrite | block << 1);
}

void TEepromGeometry::WordAddress(uint32_t address, uint8_t out[2]) const {
    if (addressBytes_ == 2) {
        out[0] = static_cast<uint8_t>(address >> 8);
        out[1] = static_cast<uint8_t>(address);
    } else {
        out[0] = static_cast<uint8_t>(address);
    }
}
