// Saves and loads a 16 MiB buffer as Intel HEX and as raw binary, and converts the same data with
// objcopy (binary to Intel HEX and back) in the same run, so the figures compare on this machine.
// Prints; never fails.
#include "BufferFiles.h"

#include "THexEditorCoreEx.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int BufferSize = 16 * 1024 * 1024;
constexpr int Rounds = 3;

// The best of a few rounds, in milliseconds.
double BestMs(const std::function<void()>& Work) {
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

std::string ReadAll(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Run(const std::string& Command) {
    return std::system((Command + " 2>/dev/null").c_str()) == 0;
}

void Report(const char* What, double Ms) {
    if (Ms < 0) {
        std::printf("  %-40s %10s\n", What, "n/a");
        return;
    }
    std::printf("  %-40s %8.1f ms  %7.1f MiB/s of buffer\n", What, Ms, 16.0 * 1000.0 / Ms);
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vellcrest-files-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string hex = (folder / "buffer.hex").string();
    const std::string bin = (folder / "buffer.bin").string();
    const std::string objHex = (folder / "objcopy.hex").string();
    const std::string objBin = (folder / "objcopy.bin").string();

    // A chip image that is neither blank nor regular: a simple generator's bytes.
    THexEditorCoreEx buffer;
    buffer.SetDataLength(BufferSize);
    std::vector<uint8_t> data(BufferSize);
    uint32_t state = 2463534242u;
    for (uint8_t& b : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    buffer.WriteRange(data.data(), 0, BufferSize);
    const auto ignoreWarning = [](const std::string&) {};

    std::printf("files_bench: a %d MiB buffer, best of %d rounds\n", BufferSize >> 20, Rounds);
    const double saveHex = BestMs([&] { SaveBufferFile(buffer, hex, BufferSize); });
    const double loadHex =
        BestMs([&] { LoadBufferFile(buffer, hex, BufferSize, TBufferFileTexts{}, ignoreWarning); });
    const double saveBin = BestMs([&] { SaveBufferFile(buffer, bin, BufferSize); });
    const double loadBin =
        BestMs([&] { LoadBufferFile(buffer, bin, BufferSize, TBufferFileTexts{}, ignoreWarning); });
    const bool same = std::equal(data.begin(), data.end(), buffer.Data());

    bool objcopyOk = Run("objcopy --version >/dev/null");
    double objToHex = -1;
    double objToBin = -1;
    if (objcopyOk) {
        objToHex =
            BestMs([&] { objcopyOk = Run("objcopy -I binary -O ihex " + bin + " " + objHex) && objcopyOk; });
        objToBin = BestMs(
            [&] { objcopyOk = Run("objcopy -I ihex -O binary " + objHex + " " + objBin) && objcopyOk; });
    }

    Report("Intel HEX save (SaveBufferFile)", saveHex);
    Report("objcopy -I binary -O ihex", objcopyOk ? objToHex : -1);
    Report("Intel HEX load (LoadBufferFile)", loadHex);
    Report("objcopy -I ihex -O binary", objcopyOk ? objToBin : -1);
    Report("binary save (SaveBufferFile)", saveBin);
    Report("binary load (LoadBufferFile)", loadBin);
    std::printf("  Intel HEX file: %ju bytes; loaded data equals saved data: %s\n",
                static_cast<uintmax_t>(std::filesystem::file_size(hex)), same ? "yes" : "NO");
    if (objcopyOk) {
        // objcopy's own Intel HEX of the same data must read to the same bytes.
        THexEditorCoreEx check;
        check.SetDataLength(BufferSize);
        LoadBufferFile(check, objHex, BufferSize, TBufferFileTexts{}, ignoreWarning);
        std::printf("  objcopy's Intel HEX loads to the same data: %s; objcopy's round trip is exact: %s\n",
                    std::equal(data.begin(), data.end(), check.Data()) ? "yes" : "NO",
                    ReadAll(objBin) == ReadAll(bin) ? "yes" : "NO");
        std::printf(
            "  HEX save vs objcopy to ihex: %.2fx faster; HEX load vs objcopy to binary: %.2fx faster\n",
            objToHex / saveHex, objToBin / loadHex);
    } else {
        std::printf("  objcopy is not available: no comparison\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
