#include "SimEeprom.h"

#include "EepromSharedPage.h"

#include <algorithm>
#include <cstring>

namespace {

// Model 13 is the 128 KiB class in the 24xx1025 layout: at the level of the driver's calls it is a
// 128 KiB part with 128-byte pages.
constexpr uint32_t LastModel = 13;
constexpr uint32_t BytesPerPacket = 32; // the programmer moves 32 bytes per USB packet
constexpr uint32_t ReadPiece = 128;     // bytes the driver reads in one transaction
constexpr uint32_t MaxWriteRun = 0x3F;  // bytes one I2C write sub-command carries

uint32_t AddressBytes(uint32_t model) {
    return model <= 4 ? 1 : 2;
}

uint64_t Packets(uint64_t bytes) {
    return std::max<uint64_t>(1, (bytes + BytesPerPacket - 1) / BytesPerPacket);
}

// The 32-byte segments of the driver's write transaction: START and the checked device byte, then the
// word address and the data in write runs (each led by its length byte, a segment holding 31 bytes
// after its command byte, a fresh run starting in a new segment when fewer than two bytes are left),
// then STOP.
uint64_t WriteSegments(uint32_t payload) {
    constexpr uint32_t room = BytesPerPacket - 1;
    uint64_t segments = 1;
    uint32_t used = 3;
    while (payload > 0) {
        const uint32_t left = room - used < 2 ? room - 1 : room - used;
        const uint32_t run = std::min({payload, left - 1, MaxWriteRun});
        if (used + 1 + run > room) {
            ++segments;
            used = 0;
        }
        used += 1 + run;
        payload -= run;
    }
    return used + 1 > room ? segments + 1 : segments;
}

} // namespace

TSimEeprom::TSimEeprom(const TEepromConfig& config)
    : config_(config), memory_(std::make_unique<TSimMemory>(SizeOfModel(config.model), config.image)) {}

void TSimEeprom::UpdateSettings(const TEepromConfig& config) {
    config_.writeCycleMs = config.writeCycleMs;
    config_.writeProtect = config.writeProtect;
}

uint32_t TSimEeprom::SizeOfModel(uint32_t model) {
    if (model == 13)
        return 128u << 10;
    return model <= LastModel ? 128u << model : 0;
}

uint32_t TSimEeprom::PageOfModel(uint32_t model) {
    static constexpr uint32_t pages[LastModel + 1] = {8,  8,  16,  16,  16,  32,  32,
                                                      64, 64, 128, 256, 256, 256, 128};
    return model <= LastModel ? pages[model] : 0;
}

uint32_t TSimEeprom::WritePieceOfModel(uint32_t model) {
    return model <= LastModel ? EepromSharedPage[model] : 0;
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
        cost.packets += WriteSegments(AddressBytes(model) + chunk);
        // A write-protected chip acknowledges the data but neither stores it nor starts a write cycle.
        if (!config_.writeProtect) {
            StorePageWrite(at, chunk, data + done);
            ++cost.writeCycles;
        }
        done += chunk;
    }
    if (!config_.writeProtect)
        memory_->Commit(address, length);
    return true;
}

bool TSimEeprom::StorePage(uint32_t at, uint32_t length, const uint8_t* data) {
    if (config_.writeProtect)
        return false;
    StorePageWrite(at, length, data);
    const uint32_t pageStart = at - at % Page();
    memory_->Commit(pageStart, std::min(Page(), Size() - pageStart));
    return true;
}

void TSimEeprom::StorePageWrite(uint32_t at, uint32_t length, const uint8_t* data) {
    // The page buffer keeps the low address bits only: bytes past the page end land at its start, and
    // of more than a page the last page's worth stays.
    const uint32_t page = Page();
    const uint32_t pageStart = at - at % page;
    for (uint32_t i = length > page ? length - page : 0; i < length; ++i)
        memory_->Data()[pageStart + (at - pageStart + i) % page] = data[i];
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
