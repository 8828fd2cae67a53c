#include "SimAddressMode.h"

#include <algorithm>

namespace {

constexpr uint8_t Enter4 = 0xB7;
constexpr uint8_t Exit4 = 0xE9;

struct TFourByteCommand {
    uint8_t opcode;
    uint8_t threeByte;
};
constexpr TFourByteCommand FourByteCommands[] = {
    {0x13, 0x03}, {0x0C, 0x0B}, {0x12, 0x02}, {0x21, 0x20}, {0xDC, 0xD8},
};

} // namespace

TSimAddressMode::TCommand TSimAddressMode::Decode(uint8_t opcode) const {
    if (Large() && Has(TAddr4Method::opcodes))
        for (const auto& command : FourByteCommands)
            if (command.opcode == opcode)
                return {command.threeByte, 4};
    return {opcode, fourByte_ ? 4u : 3u};
}

bool TSimAddressMode::Switch(uint8_t opcode, std::size_t length) {
    if ((opcode != Enter4 && opcode != Exit4) || !Large() || !Has(TAddr4Method::en4b))
        return false;
    if (length == 1)
        fourByte_ = opcode == Enter4;
    return true;
}

uint32_t TSimAddressMode::Reach(uint32_t addressBytes) const {
    return addressBytes >= 4 ? size_ : std::min(size_, 1u << 24);
}

uint32_t TSimAddressMode::Address(const uint8_t* bytes, uint32_t addressBytes) const {
    uint32_t address = 0;
    for (uint32_t i = 0; i < addressBytes; ++i)
        address = address << 8 | bytes[i];
    return address & (Reach(addressBytes) - 1);
}
