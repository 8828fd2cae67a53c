// Speed of the hex editor's view: a full repaint, 1000 page-downs each followed by a repaint, and a jump
// to the last byte, for a 64 KiB, a 16 MiB and a 256 MiB buffer side by side, and the choice of a chip of
// that size (the buffer made that long and filled with 0xFF, then painted) with the memory it took.
// Painting covers only the visible rows, so the figures should not grow with the buffer. Runs on the
// offscreen platform; prints, never fails. The chip map beside the editor is measured the same way:
// its repaint for those sizes (from the cached sector states) and the time to work out every sector.
#include "TBufferBlockCache.h"
#include "TChipMap.h"
#include "THexEditorEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct TFigures {
    double ChooseMs = 0;
    double ChooseMiB = 0;
    double RepaintMs = 0;
    double SelectedRepaintMs = 0;
    double PageDownsMs = 0;
    int PagesMoved = 0;
    double JumpMs = 0;
};

// The process's resident memory in MiB.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kib = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kib;
            break;
        }
    }
    return kib / 1024;
}

double Milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The best of a few runs, so one hiccup of a shared machine does not make the figure.
template <typename F>
double BestMs(int runs, F&& body) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, Milliseconds(timer));
    }
    return best;
}

TFigures Measure(int size) {
    THexEditorEx editor;
    editor.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor.SetShowRuler(true);
    editor.SetBytesPerColumn(1);
    editor.SetGutterWidth(78);
    editor.Core().SetMaxUndo(1);
    editor.SetOffsetTextHandler([](THexEditorCore&, int64_t number, std::string& text) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(number));
        text = digits;
    });
    editor.resize(1000, 800);
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();

    // Choosing a chip: the main window empties the buffer and makes it the chip's size, filled with 0xFF.
    TFigures figures;
    const double before = ResidentMiB();
    QElapsedTimer choose;
    choose.start();
    editor.Core().SetDataLength(0);
    editor.Core().SetGrowthFillByte(0xFF);
    editor.Core().SetDataLength(size);
    editor.viewport()->repaint();
    figures.ChooseMs = Milliseconds(choose);
    figures.ChooseMiB = ResidentMiB() - before;

    std::vector<uint8_t> image(static_cast<size_t>(size));
    std::mt19937 random(7);
    for (auto& b : image)
        b = static_cast<uint8_t>(random());
    editor.Core().WriteRange(image.data(), 0, size);
    editor.Core().SetDataModified(false);
    QCoreApplication::processEvents();

    QWidget* view = editor.viewport();
    figures.RepaintMs = BestMs(5,
                               [&] {
                                   for (int i = 0; i < 20; ++i)
                                       view->repaint();
                               }) /
                        20;

    editor.Core().SelectRange(16, size / 2);
    figures.SelectedRepaintMs = BestMs(5,
                                       [&] {
                                           for (int i = 0; i < 20; ++i)
                                               view->repaint();
                                       }) /
                                20;
    editor.Core().ClearSelection();

    editor.Core().MoveCaretTo(0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) {
        const int top = editor.TopRow();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &key);
        view->repaint();
        figures.PagesMoved += editor.TopRow() != top ? 1 : 0;
    }
    figures.PageDownsMs = Milliseconds(timer);

    editor.Core().MoveCaretTo(0);
    view->repaint();
    figures.JumpMs = BestMs(5,
                            [&] {
                                editor.Core().GotoOffset(size - 1, 0);
                                view->repaint();
                                editor.Core().GotoOffset(0, 0);
                                view->repaint();
                            }) /
                     2;
    return figures;
}

struct TMapFigures {
    double SettleMs = 0;
    double RepaintMs = 0;
};

// The chip map of a buffer whose every third sector is used, 800 pixels high.
TMapFigures MeasureMap(size_t size) {
    std::vector<uint8_t> data(size, 0xFF);
    for (size_t at = 0; at < size; at += 3 * TBufferBlockCache::BlockSize)
        data[at] = 0;
    TMapFigures figures;
    TBufferBlockCache cache;
    QElapsedTimer settle;
    settle.start();
    cache.Resize(size);
    while (cache.HasDirty()) {
        const auto job = cache.TakeDirty(data.data(), 8u << 20);
        cache.Apply(job, TBufferBlockCache::Compute(job));
    }
    figures.SettleMs = Milliseconds(settle);
    TChipMap map(cache, nullptr);
    map.resize(14, 800);
    map.show();
    std::vector<bool> diffs(cache.BlockCount());
    diffs[diffs.size() / 2] = true;
    map.SetDifferences(diffs);
    // Rendered into an image: every call runs the paint event whether or not the strip is exposed.
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    figures.RepaintMs = BestMs(5,
                               [&] {
                                   for (int i = 0; i < 20; ++i)
                                       map.render(&image);
                               }) /
                        20;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const TFigures small = Measure(64 * 1024);
    const TFigures large = Measure(16 * 1024 * 1024);
    const TFigures huge = Measure(256 * 1024 * 1024);
    std::printf("hex editor view, 1000 x 800 pixels, 16 bytes per row, offscreen\n");
    std::printf("%-34s %12s %12s %12s\n", "", "64 KiB", "16 MiB", "256 MiB");
    std::printf("%-34s %9.1f ms %9.1f ms %9.1f ms   (goal: under 1 s)\n", "choosing the chip", small.ChooseMs,
                large.ChooseMs, huge.ChooseMs);
    std::printf("%-34s %8.1f MiB %8.1f MiB %8.1f MiB   (about one copy of the chip)\n", "  memory it took",
                small.ChooseMiB, large.ChooseMiB, huge.ChooseMiB);
    std::printf("%-34s %9.3f ms %9.3f ms %9.3f ms   (goal: under 5 ms, same for all)\n", "full repaint",
                small.RepaintMs, large.RepaintMs, huge.RepaintMs);
    std::printf("%-34s %9.3f ms %9.3f ms %9.3f ms\n", "full repaint, half selected", small.SelectedRepaintMs,
                large.SelectedRepaintMs, huge.SelectedRepaintMs);
    std::printf("%-34s %9.1f ms %9.1f ms %9.1f ms\n", "1000 page-downs with repaint", small.PageDownsMs,
                large.PageDownsMs, huge.PageDownsMs);
    std::printf("%-34s %12d %12d %12d   (the view stops at the last page)\n", "  of which scrolled the view",
                small.PagesMoved, large.PagesMoved, huge.PagesMoved);
    std::printf("%-34s %9.3f ms %9.3f ms %9.3f ms\n", "jump to the end with repaint", small.JumpMs,
                large.JumpMs, huge.JumpMs);
    const TMapFigures smallMap = MeasureMap(64 * 1024);
    const TMapFigures largeMap = MeasureMap(16 * 1024 * 1024);
    const TMapFigures hugeMap = MeasureMap(256 * 1024 * 1024);
    std::printf("%-34s %9.3f ms %9.3f ms %9.3f ms   (goal: under 5 ms)\n", "chip map repaint, 14 x 800",
                smallMap.RepaintMs, largeMap.RepaintMs, hugeMap.RepaintMs);
    std::printf("%-34s %9.1f ms %9.1f ms %9.1f ms   (once, in the background)\n",
                "  working out every sector", smallMap.SettleMs, largeMap.SettleMs, hugeMap.SettleMs);
    return 0;
}
