#include "SimIdentity.h"

#include "SfdpTable.h"
#include "SimConfig.h"
#include "SimFlashOpcodes.h"

#include <algorithm>

using namespace simflash;

namespace {

constexpr uint8_t Continuation = 0x7F;

// Sends Answer from byte First on, repeated; the bytes before it float high.
void Repeat(uint8_t* Buffer, std::size_t Length, std::size_t First, const std::vector<uint8_t>& Answer) {
    for (std::size_t i = 0; i < Length; ++i)
        Buffer[i] = i < First || Answer.empty() ? 0xFF : Answer[(i - First) % Answer.size()];
}

std::vector<uint8_t> JedecAnswer(const TSpiConfig& Config) {
    if (Config.identity.jedecSilent)
        return {};
    std::vector<uint8_t> answer(Config.identity.jedecBank, Continuation);
    answer.insert(answer.end(), Config.jedec.begin(), Config.jedec.end());
    return answer;
}

std::vector<uint8_t> ResAnswer(const TSpiConfig& Config) {
    if (Config.identity.res)
        return *Config.identity.res;
    if (Config.rems)
        return {(*Config.rems)[1]};
    return {};
}

// The parameter space: what the emulated flash does, told in the standard layout.
std::vector<uint8_t> SfdpSpace(const TSpiConfig& Config) {
    const TSfdpEraseType erase[] = {{4096, SectorErase}, {32768, BlockErase32K}, {65536, BlockErase64K}};
    const auto mode =
        Config.size <= (16u << 20) ? TSfdpAddressMode::ThreeByte : TSfdpAddressMode::ThreeOrFourByte;
    return BuildSfdpTable(Config.size, Config.page, erase, mode);
}

} // namespace

void AnswerSimIdentification(const TSpiConfig& Config, uint8_t Opcode, uint8_t* Buffer, std::size_t Length) {
    switch (Opcode) {
    case ReadJedecId:
        // A longer read sees the answer again, continuation bytes included.
        Repeat(Buffer, Length, 1, JedecAnswer(Config));
        break;
    case ReadManufacturerDevice: {
        std::vector<uint8_t> pair;
        if (Config.rems) {
            // Address bit 0 picks the order: manufacturer first, or device first.
            const bool deviceFirst = Length > 3 && (Buffer[3] & 1) != 0;
            pair = {(*Config.rems)[deviceFirst ? 1 : 0], (*Config.rems)[deviceFirst ? 0 : 1]};
        }
        Repeat(Buffer, Length, 4, pair);
        break;
    }
    case ReleasePowerDown:
        Repeat(Buffer, Length, 4, ResAnswer(Config));
        break;
    case ReadOldId: {
        const auto& pair = Config.identity.oldId;
        Repeat(Buffer, Length, 1,
               pair ? std::vector<uint8_t>(pair->begin(), pair->end()) : std::vector<uint8_t>{});
        break;
    }
    case ReadSfdp: {
        // 0x5A, three address bytes, one dummy byte, then the space from the address on.
        const std::vector<uint8_t> space = Config.identity.sfdp ? SfdpSpace(Config) : std::vector<uint8_t>{};
        const uint32_t address = Length > 3 ? Address24(Buffer + 1) : 0;
        for (std::size_t i = 0; i < Length; ++i) {
            const std::size_t at = address + (i >= 5 ? i - 5 : 0);
            Buffer[i] = i >= 5 && at < space.size() ? space[at] : 0xFF;
        }
        break;
    }
    default:
        std::fill(Buffer, Buffer + Length, 0xFF);
        break;
    }
}
