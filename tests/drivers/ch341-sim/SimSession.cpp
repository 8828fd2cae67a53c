// One process's session with the emulated programmer, for the image persistence test:
//   ch341sim_session CONFIG program   programs a pattern into the flash and erases one sector
//   ch341sim_session CONFIG verify    exits 0 when the flash holds what "program" left
#include "SimDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint8_t Expected(uint32_t address) {
    if (address >= 0x1000 && address < 0x2000)
        return 0xFF; // the erased sector
    return address < 0x3000 ? static_cast<uint8_t>(address * 13 + 1) : 0xFF;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    ::setenv("CH341SIM_CONFIG", argv[1], 1);
    TSimDriver sim; // reads the configuration named above as it loads
    if (sim.openDevice(0) == -1)
        return 3;
    sim.setStreamMode(0, 0x81);
    if (std::string(argv[2]) == "program") {
        for (uint32_t page = 0; page < 0x3000; page += 256) {
            std::vector<uint8_t> data(256);
            for (uint32_t i = 0; i < 256; ++i)
                data[i] = static_cast<uint8_t>((page + i) * 13 + 1);
            sim.Command(0x06);
            sim.PageProgram(page, data);
            sim.WaitReady();
        }
        sim.Command(0x06);
        sim.AddressCommand(0x20, 0x1800);
        sim.WaitReady();
        return 0;
    }
    for (uint32_t chunk = 0; chunk < 0x4000; chunk += 0x800) {
        const std::vector<uint8_t> content = sim.Read(chunk, 0x800);
        for (uint32_t i = 0; i < content.size(); ++i) {
            if (content[i] != Expected(chunk + i)) {
                std::fprintf(stderr, "byte %u is %02X, expected %02X\n", chunk + i, content[i],
                             Expected(chunk + i));
                return 1;
            }
        }
    }
    return 0;
}
