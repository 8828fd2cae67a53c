#include "SimEeprom.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t LastModel = 12;
constexpr uint32_t BytesPerPacket = 32; // the programmer moves 32 bytes per USB packet
constexpr uint32_t ReadPiece = 128;     // bytes the driver reads in one transaction

uint32_t AddressBytes(uint32_t model) {
    return model <= 4 ? 1 : 2;
}

uint64_t Packets(uint64_t bytes) {
    return std::max<uint64_t>(1, (bytes + BytesPerPacket - 1) / BytesPerPacket);
}

} // namespace

TSimEeprom::TSimEeprom(const TEepromConfig& config)
    : config_(config), memory_(std::make_unique<TSimMemory>(SizeOfModel(config.model), config.image)) {}

void TSimEeprom::UpdateSettings(const TEepromConfig& config) {
    config_.writeCycleMs = config.writeCycleMs;
    config_.writeProtect = config.writeProtect;
}

uint32_t TSimEeprom::SizeOfModel(uint32_t model) {
    return model <= LastModel ? 128u << model : 0;
}

uint32_t TSimEeprom::PageOfModel(uint32_t model) {
    static constexpr uint32_t pages[LastModel + 1] = {8, 8, 16, 16, 16, 32, 32, 64, 64, 128, 256, 256, 256};
    return model <= LastModel ? pages[model] : 0;
}

bool TSimEeprom::Addresses(uint32_t model, uint32_t address, uint32_t length) const {
    return model == config_.model && address <= Size() && length <= Size() - address;
}

bool TSimEeprom::Read(uint32_t model, uint32_t address, uint32_t length, uint8_t* out, TI2cCost& cost) const {
    if (!Addresses(model, address, length))
        return false;
    // Each piece a random read: device byte, word address, repeated start with the device byte, then
    // the data; one exchange.
    uint32_t done = 0;
    do {
        const uint32_t chunk = std::min(length - done, ReadPiece - (address + done) % ReadPiece);
        cost.busBytes += 2 + AddressBytes(model) + chunk;
        cost.roundTrips += 1;
        // A segment carries at most 32 answer bytes: the two device bytes' acknowledgements and the data.
        cost.packets += Packets(2 + chunk);
        done += chunk;
    } while (done < length);
    if (length > 0)
        std::memcpy(out, memory_->Data() + address, length);
    return true;
}

bool TSimEeprom::Write(uint32_t model, uint32_t address, uint32_t length, const uint8_t* data,
                       TI2cCost& cost) {
    if (!Addresses(model, address, length))
        return false;
    const uint32_t piece = WritePieceOfModel(model);
    cost.writeCycleUs = uint64_t{config_.writeCycleMs} * 1000;
    for (uint32_t done = 0; done < length;) {
        const uint32_t at = address + done;
        const uint32_t chunk = std::min(length - done, piece - at % piece);
        cost.busBytes += 1 + AddressBytes(model) + chunk;
        cost.roundTrips += 1;
        cost.packets += Packets(1 + AddressBytes(model) + chunk);
        // A write-protected chip acknowledges the data but neither stores it nor starts a write cycle.
        if (!config_.writeProtect) {
            std::memcpy(memory_->Data() + at, data + done, chunk);
            ++cost.writeCycles;
        }
        done += chunk;
    }
    if (!config_.writeProtect)
        memory_->Commit(address, length);
    return true;
}

void TSimEeprom::ReadContent(uint32_t address, uint32_t length, uint8_t* out) const {
    if (length > 0)
        std::memcpy(out, memory_->Data() + address, length);
}

void TSimEeprom::WriteContent(uint32_t address, uint32_t length, const uint8_t* data) {
    if (length > 0)
        std::memcpy(memory_->Data() + address, data, length);
    memory_->Commit(address, length);
}
