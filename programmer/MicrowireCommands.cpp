#include "MicrowireCommands.h"

namespace {

// Opcode 0 takes its sub-instruction from the two highest address bits; the rest are don't-care.
uint32_t ExtendedAddress(const TMicrowireFormat& Format, uint32_t Instruction) {
    return Format.AddressBits < 2 ? 0 : Instruction << (Format.AddressBits - 2);
}

bool Extended(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format, uint32_t Instruction,
              uint8_t* Word) {
    return Api.Transfer(Index, Format.Code(), DRIVER_MICROWIRE_EXTENDED, ExtendedAddress(Format, Instruction),
                        Word) != 0;
}

} // namespace

uint32_t MicrowireAddressBits(uint32_t ChipSize, bool Org16) {
    uint32_t bits = 0;
    switch (ChipSize) {
    case 32:
    case 128:
        bits = 7;
        break;
    case 256:
    case 512:
        bits = 9;
        break;
    case 1024:
    case 2048:
        bits = 11;
        break;
    default:
        return 0;
    }
    return Org16 ? bits - 1 : bits;
}

bool MicrowireEnableWrite(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format) {
    return Extended(Api, Index, Format, DRIVER_MICROWIRE_EWEN, nullptr);
}

bool MicrowireDisableWrite(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format) {
    return Extended(Api, Index, Format, DRIVER_MICROWIRE_EWDS, nullptr);
}

bool MicrowireEraseAll(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format) {
    return Extended(Api, Index, Format, DRIVER_MICROWIRE_ERAL, nullptr);
}

bool MicrowireWriteWord(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format,
                        uint32_t ByteAddress, const uint8_t* Word) {
    uint8_t word[2] = {Word[0], Format.Org16 ? Word[1] : uint8_t{0}};
    return Api.Transfer(Index, Format.Code(), DRIVER_MICROWIRE_WRITE, ByteAddress / Format.WordBytes(),
                        word) != 0;
}

bool MicrowireRead(const TMicrowireApi& Api, uint32_t Index, const TMicrowireFormat& Format,
                   uint32_t ByteAddress, uint32_t Length, uint8_t* Buffer) {
    return Api.Read(Index, Format.Code(), ByteAddress, Length, Buffer) != 0;
}
