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

// Writes the low AddressBytes (3 or 4) bytes of Address, most significant first.
void PutAddress(uint8_t* Frame, uint32_t Address, uint32_t AddressBytes = 3) {
    for (uint32_t i = 0; i < AddressBytes; ++i)
        Frame[i] = static_cast<uint8_t>(Address >> (8 * (AddressBytes - 1 - i)));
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

namespace {

int32_t AddressCommand(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                       uint8_t Opcode, uint32_t AddressBytes) {
    if (!Fits(Buffer, 1 + AddressBytes))
        return 0;
    Buffer[0] = Opcode;
    PutAddress(&Buffer[1], Address, AddressBytes);
    return Transfer(Api, Index, 1 + AddressBytes, Buffer.data());
}

// A read frame: opcode, address, Dummy bytes of 0x00 while the chip fetches, then Length answer bytes.
int32_t AddressedRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                      std::span<uint8_t> Buffer, uint8_t Opcode, uint32_t AddressBytes, uint32_t Dummy) {
    const uint32_t header = 1 + AddressBytes + Dummy;
    if (Length > DRIVER_MAX_SPI_TRANSFER || !Fits(Buffer, Length + header))
        return 0;
    Buffer[0] = Opcode;
    PutAddress(&Buffer[1], Address, AddressBytes);
    std::fill_n(Buffer.begin() + 1 + AddressBytes, Dummy, uint8_t{0x00});
    return ReadFrame(Api, Index, header, Length, Buffer);
}

} // namespace

int32_t SpiAddressCommand(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                          uint8_t Opcode) {
    return AddressCommand(Api, Index, Address, Buffer, Opcode, 3);
}

int32_t SpiAddressCommand4(const TDriverApi& Api, uint32_t Index, uint32_t Address, std::span<uint8_t> Buffer,
                           uint8_t Opcode) {
    return AddressCommand(Api, Index, Address, Buffer, Opcode, 4);
}

int32_t SpiRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                std::span<uint8_t> Buffer, uint8_t Opcode) {
    return AddressedRead(Api, Index, Address, Length, Buffer, Opcode, 3, 0);
}

int32_t SpiFastRead(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                    std::span<uint8_t> Buffer, uint8_t Opcode) {
    return AddressedRead(Api, Index, Address, Length, Buffer, Opcode, 3, 1);
}

int32_t SpiRead4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                 std::span<uint8_t> Buffer, uint8_t Opcode) {
    return AddressedRead(Api, Index, Address, Length, Buffer, Opcode, 4, 0);
}

int32_t SpiFastRead4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                     std::span<uint8_t> Buffer, uint8_t Opcode) {
    return AddressedRead(Api, Index, Address, Length, Buffer, Opcode, 4, 1);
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
                    std::span<const uint8_t> Data, uint8_t Opcode, uint32_t AddressBytes) {
    const uint32_t header = 1 + AddressBytes;
    if (Length + header > DRIVER_MAX_SPI_TRANSFER)
        return SpiProgramRejected;
    std::vector<uint8_t> frame(Length + header);
    frame[0] = Opcode;
    PutAddress(&frame[1], Address, AddressBytes);
    std::copy_n(Data.begin(), Length, frame.begin() + header);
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
        return ProgramPage(Api, Index, Address, Length, Data, PageProgramOpcode, 3);
    if (GroupSize == 0)
        return SpiProgramRejected;
    return ProgramAai(Api, Index, Address, Length, Data, Opcode, GroupSize);
}

int32_t SpiPageProgram4(const TDriverApi& Api, uint32_t Index, uint32_t Address, uint32_t Length,
                        std::span<const uint8_t> Data, uint8_t Opcode) {
    if (Data.size() < Length)
        return SpiProgramRejected;
    return ProgramPage(Api, Index, Address, Length, Data, Opcode, 4);
}
