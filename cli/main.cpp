// vellcrest-cli: the command-line front end over the programmer, the chip operations and the chip
// database.
#include "ConfigKeys.h"
#include "ConfigLocation.h"
#include "SpiCommandTable.h"
#include "TIniFile.h"
#include "TProgrammerLink.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitNoProgrammer = 3;

void Usage() {
    std::fputs("usage: vellcrest-cli [--driver NAME] status\n"
               "  status   show whether a programmer is connected and the identification of the SPI\n"
               "           flash in its socket\n"
               "  --driver the driver library (default: DriverDLL of Config.ini, else USBIOX.DLL;\n"
               "           CH341SIM.DLL is the emulated programmer)\n",
               stderr);
}

struct RememberedStatus : TConnectionStatusView {
    int32_t Handle = -1;
    void ShowConnectionStatus(int32_t NewHandle) override { Handle = NewHandle; }
};

int Status(const std::string& Driver) {
    RememberedStatus status;
    TProgrammerLink link(status);
    link.Library().SetSearchFolders({ExecutableFolder(), VELLCREST_DRIVER_DIR});
    link.OpenProgrammer(Driver);
    const bool connected = status.Handle != -1;
    std::printf("设备连接状态: %s.\n", connected ? "已连接" : "未连接");
    if (!link.Library().Loaded())
        std::fprintf(stderr, "%s\n", link.Library().LoadError().c_str());
    if (!connected)
        return ExitNoProgrammer;
    std::array<uint8_t, 4097> buffer{};
    SpiCommandTable.Opcode(spiReadId)(link.DriverApi(), 0, buffer, 0x9F);
    std::printf("JEDEC ID: %02X %02X %02X\n", buffer[0], buffer[1], buffer[2]);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    // The driver of the program's own configuration, unless --driver names another.
    const TIniFile config(ConfigFolder(ExecutableFolder()) + ConfigKeys::FileName);
    std::string driver =
        config.ReadString(ConfigKeys::Config, ConfigKeys::DriverDLL, ConfigKeys::DriverDLLDefault);
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--driver" && i + 1 < argc) {
            driver = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return ExitOk;
        } else if (command.empty() && arg[0] != '-') {
            command = arg;
        } else {
            std::fprintf(stderr, "vellcrest-cli: unexpected argument %s\n", arg.c_str());
            Usage();
            return ExitUsage;
        }
    }
    if (command == "status")
        return Status(driver);
    Usage();
    return ExitUsage;
}
