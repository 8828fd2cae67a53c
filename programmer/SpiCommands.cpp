#include "SpiCommands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t PageProgramOpcode = 0x02;
constexpr uint8_t AaiStatusOpcode = 0x05;
constexpr uint8_t AaiWriteEnableOpcode = 0x06;
constexpr uint8_t AaiReadyBits = 0x42; // bit 6: auto-address-increment mode, bit 1: write enabled

bool Fits(std::span<uint8_t> Buffer, uint32_t FrameLength) {
    return FrameLength <= Buffer.size() && FrameLength <= DRIVER_MAX_SPI_TRANSFER;
}

void PutAddress(uint8_t* Frame, uint32_t Address) {
    Frame[0] = static_cast<uint8_t>(Address >> 16);
    Frame[1] = static_cast<uint8_t>(Address >> 8);
    Frame[2] = static_cast<uint8_t>(Address);
}

int32_t Transfer(const TDriverApi& Api, uint32_t Index, uint32_t Length, uint8_t* Frame) {
    return Api.SpiTransfer(Index, SpiChipSelect, Length, Frame);
}

// Sends a frame of Header bytes (already in Buffer) followed by Length bytes of 0xFF, then moves the
// answer to the front.
int32_t ReadFrame(const TDriverApi& Api, uint32_t Index, uint32_t Header, uint32_t Length,
                  std::span<uint8_t> Buffer) {
    std::memset(Buffer.data() + Header, 0xFF, Length);
    const int32_t result = Transfer(Api, Index, Header + Length, Buffer.data());
    std::memmove(Buffer.data(), Buffer.data() + Header, Length);
    return result & 0xFF;
}

} // namespace

int32_t SpiSendCommand(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode) {
    if (!Fits(Buffer, 1))
        return 0;
    Buffer[0] = Opcode;
    return Transfer(Api, Index, 1, Buffer.data());
}

int32_t SpiReadStatus(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode) {
    if (!Fits(Buffer, 3))
        return 0;
    Buffer[0] = Opcode;
    const int32_t result = Transfer(Api, Index, 3, Buffer.data());
    Buffer[0] = Buffer[1];
    Buffer[1] = Buffer[2];
    return result;
}

int32_t SpiWriteStatus(const TDriverApi& Api, uint32_t Index, uint8_t Value, std::span<uint8_t> Buffer,
                       uint8_t Opcode) {
    if (!Fits(Buffer, 2))
        return 0;
    Buffer[0] = Opcode;
    Buffer[1] = Value;
    return Transfer(Api, Index, 2, Buffer.data());
}

int32_t SpiAddressCommand(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                          uint8_t Opcode) {
    if (!Fits(Buffer, 4))
        return 0;
    Buffer[0] = Opcode;
    PutAddress(&Buffer[1], Address);
    return Transfer(Api, Index, 4, Buffer.data());
}

int32_t SpiRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                std::span<uint8_t> Buffer, uint8_t Opcode) {
    if (Length > DRIVER_MAX_SPI_TRANSFER || !Fits(Buffer, Length + 4))
        return 0;
    Buffer[0] = Opcode;
    PutAddress(&Buffer[1], Address);
    return ReadFrame(Api, Index, 4, Length, Buffer);
}

int32_t SpiFastRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                    std::span<uint8_t> Buffer, uint8_t Opcode) {
    if (Length > DRIVER_MAX_SPI_TRANSFER || !Fits(Buffer, Length + 5))
        return 0;
    Buffer[0] = Opcode;
    PutAddress(&Buffer[1], Address);
    Buffer[4] = 0x00; // dummy byte while the chip fetches
    return ReadFrame(Api, Index, 5, Length, Buffer);
}

int32_t SpiReadId(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer, uint8_t Opcode) {
    if (!Fits(Buffer, 4))
        return 0;
    Buffer[0] = Opcode;
    const int32_t result = Transfer(Api, Index, 4, Buffer.data());
    std::memmove(Buffer.data(), Buffer.data() + 1, 3);
    return result;
}

int32_t SpiReadManufacturerDevice(const TDriverApi& Api, uint32_t Index, std::span<uint8_t> Buffer,
                                  uint8_t Opcode) {
    if (!Fits(Buffer, 6))
        return 0;
    Buffer[0] = Opcode;
    Buffer[1] = Buffer[2] = Buffer[3] = 0x00;
    const int32_t result = Transfer(Api, Index, 6, Buffer.data());
    Buffer[0] = Buffer[4];
    Buffer[1] = Buffer[5];
    return result;
}

bool SpiWaitReady(const TDriverApi& Api, uint32_t Index, uint8_t Opcode) {
    std::array<uint8_t, 4> status{};
    for (int read = 0; read < SpiWaitReadyLimit; ++read) {
        SpiReadStatus(Api, Index, status, Opcode);
        if ((status[0] & 0x01) == 0)
            return true;
    }
    return false;
}

namespace {

bool WaitAaiReady(const TDriverApi& Api, uint32_t Index) {
    std::array<uint8_t, 4> status{};
    for (int read = 0; read < SpiWaitReadyLimit; ++read) {
        SpiReadStatus(Api, Index, status, AaiStatusOpcode);
        if ((status[0] & AaiReadyBits) == AaiReadyBits)
            return true;
    }
    return false;
}

int32_t ProgramPage(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                    std::span<const uint8_t> Data) {
    if (Length + 4 > DRIVER_MAX_SPI_TRANSFER)
        return SpiProgramRejected;
    std::vector<uint8_t> frame(Length + 4);
    frame[0] = PageProgramOpcode;
    PutAddress(&frame[1], Address);
    std::copy_n(Data.begin(), Length, frame.begin() + 4);
    return Transfer(Api, Index, static_cast<uint32_t>(frame.size()), frame.data()) & 0xFF;
}

int32_t ProgramAai(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                   std::span<const uint8_t> Data, uint8_t Opcode, uint8_t GroupSize) {
    std::array<uint8_t, 4 + 255> frame{};
    int32_t result = 0;
    for (uint32_t k = 0; k < Length; k += GroupSize) {
        const uint32_t n = std::min<uint32_t>(GroupSize, Length - k);
        uint32_t header = 1;
        if (k == 0) {
            frame[0] = Opcode;
            PutAddress(&frame[1], Address);
            header = 4;
        } else {
            std::array<uint8_t, 1> enable{};
            SpiSendCommand(Api, Index, enable, AaiWriteEnableOpcode);
            frame[0] = Opcode;
        }
        std::copy_n(Data.begin() + k, n, frame.begin() + header);
        result = Transfer(Api, Index, header + n, frame.data()) & 0xFF;
        if (!WaitAaiReady(Api, Index))
            return SpiProgramTimedOut;
    }
    return result;
}

} // namespace

int32_t SpiProgram(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                   std::span<const uint8_t> Data, uint8_t Opcode, uint8_t GroupSize) {
    if (Data.size() < Length)
        return SpiProgramRejected;
    if (Opcode == PageProgramOpcode)
        return ProgramPage(Api, Index, Address, Length, Data);
    if (GroupSize == 0)
        return SpiProgramRejected;
    return ProgramAai(Api, Index, Address, Length, Data, Opcode, GroupSize);
}
