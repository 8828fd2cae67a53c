// Speed of the hex editor's model on a 16 MiB buffer: searching for an absent pattern, copying the
// whole buffer in and out in 256-byte chunks, re-creating the buffer blank, and filling it whole with
// each kind of pattern (one undo step each). Prints figures; the goals are printed beside them and never
// fail the run.
#include "BufferFill.h"
#include "THexEditorCoreEx.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The best of a few runs, so one hiccup of a shared machine does not make the figure.
template <typename F>
double Best(int runs, F&& body) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        best = std::min(best, Seconds(start));
    }
    return best;
}

} // namespace

int main() {
    constexpr int Size = 16 * 1024 * 1024;
    constexpr double MiB = 1024.0 * 1024.0;
    THexEditorCoreEx editor;
    editor.WindowCreated();
    editor.SetMaxUndo(1);
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(Size);

    std::vector<uint8_t> image(Size);
    std::mt19937 random(1);
    for (auto& b : image)
        b = static_cast<uint8_t>(random());
    editor.WriteRange(image.data(), 0, Size);

    const std::u16string pattern = editor.BuildSearchPattern(u"\u00A7VELL\u00A7\u00B6\u00B6", false, false);
    int found = 0;
    int foundFolded = 0;
    const double exact = Best(5, [&] {
        found = editor.FindBytes(pattern.data(), static_cast<int>(pattern.size()), false, Size - 1, 0);
    });
    const std::u16string folded = editor.BuildSearchPattern(u"\u00A7vell\u00A7\u00B6\u00B6", true, true);
    const double ignoreCase = Best(5, [&] {
        foundFolded = editor.FindBytes(folded.data(), static_cast<int>(folded.size()), true, Size - 1, 0);
    });

    std::vector<uint8_t> copy(Size);
    const double read = Best(5, [&] {
        for (int position = 0; position < Size; position += 256)
            editor.ReadRange(copy.data() + position, position, 256);
    });
    const double write = Best(5, [&] {
        for (int position = 0; position < Size; position += 256)
            editor.WriteRange(copy.data() + position, position, 256);
    });

    const double resize = Best(5, [&] {
        editor.SetDataLength(0);
        editor.SetGrowthFillByte(0xFF);
        editor.SetDataLength(Size);
    });

    // The program's undo budget, so each fill's undo entry is kept and the next one trims it.
    editor.SetMaxUndo(1024 * 1024);
    const struct {
        const char* Name;
        TFillMode Mode;
    } fills[] = {{"8-bit constant ", TFillMode::fmConstant8},
                 {"16-bit constant", TFillMode::fmConstant16},
                 {"random         ", TFillMode::fmRandom},
                 {"8-bit counting ", TFillMode::fmSequence8},
                 {"16-bit counting", TFillMode::fmSequence16}};
    std::vector<double> fillSeconds;
    for (const auto& fill : fills) {
        TFillPlan plan;
        plan.Mode = fill.Mode;
        plan.Begin = 0;
        plan.End = Size - 1;
        plan.Pattern = {0x5A, 0xA5};
        fillSeconds.push_back(Best(5, [&] { FillBuffer(editor, plan, [](int) {}); }));
    }

    std::printf("hexcore_bench: 16 MiB buffer (absent patterns found at %d and %d)\n", found, foundFolded);
    std::printf("  FindBytes, 8-byte pattern, exact       %8.1f MB/s   (goal >= 300 MB/s)\n",
                Size / MiB / exact);
    std::printf("  FindBytes, 8-byte pattern, ignore case %8.1f MB/s   (goal >= 300 MB/s)\n",
                Size / MiB / ignoreCase);
    std::printf("  ReadRange in 256-byte chunks           %8.1f MB/s   (goal >= 1000 MB/s)\n",
                Size / MiB / read);
    std::printf("  WriteRange in 256-byte chunks          %8.1f MB/s   (goal >= 1000 MB/s)\n",
                Size / MiB / write);
    std::printf("  SetDataLength(0) + SetDataLength(16 MiB) %6.1f ms     (goal < 50 ms)\n", resize * 1000);
    for (size_t i = 0; i < fillSeconds.size(); ++i)
        std::printf("  FillBuffer 16 MiB, %s        %8.1f ms     (goal < 200 ms, well under)\n",
                    fills[i].Name, fillSeconds[i] * 1000);
    return 0;
}
