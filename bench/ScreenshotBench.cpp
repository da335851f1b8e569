/*
 * Measures image output at two levels. Two benchmarks time a child process from start to exit, one
 * through runProgram and one through a PTYProcess whose exit callback wakes the loop. The other
 * three work on pixels: each makes the Qt application first, then styles the one shared image from
 * capture(), so their figures refer to the same picture. Styling plus encoding, encoding alone and
 * PIL's encoding can then be set against each other, the first two differing by the cost of the
 * styling.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>

#include "bench/BenchFolder.h"
#include "bench/QtBenchApplication.h"
#include "app/screenshot/ScreenshotStyle.h"
#include "pty/process/PTYProcess.h"

// The headless snapshot mode end to end (the Ombry program: start, windowless context, `ls` in a
// 100 x 30 terminal, render, PNG) beside the same `ls` run alone on a pseudo-terminal; and the
// styled PNG export of a 200 x 60 capture at scale 2 beside python3-PIL encoding a PNG of the
// same pixels. The snapshot needs a display (run under xvfb-run).

extern char** environ;

namespace {

constexpr int captureColumns = 200;
constexpr int captureRows = 60;
// The cell sizes below are already in pixels at this scale and do not follow it, so a new scale
// needs new cell sizes too.
constexpr double captureScale = 2;
// A 13 point cell at scale 2.
constexpr int cellWidth = 16;
constexpr int cellHeight = 34;

// Runs a program to its end and returns its exit code, or -1 when it could not be spawned or did
// not exit normally. The first word must be a path, since posix_spawn does not search PATH.
int runProgram(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    // These pointers borrow from words, which has to stay unchanged until the spawn returns.
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is silenced; the child's error messages still reach the console.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, and pid names no child then, so there is
    // nothing to wait for.
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SnapshotEndToEnd(benchmark::State& state) {
    BenchFolder folder("snapshot");
    const std::string out = (folder.path / "ls.png").string();
    for (auto _ : state) {
        if (runProgram({OMBRY_PROGRAM, "--snapshot", out, "--cols", "100", "--rows", "30", "--",
                        "ls"}) != 0) {
            state.SkipWithError("the snapshot failed (is there a display?)");
            return;
        }
    }
}
// The work happens in a child process, so this thread's CPU time would miss it; hence real time.
BENCHMARK(BM_SnapshotEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_LsOnPseudoTerminal(benchmark::State& state) {
    const char* home = std::getenv("HOME");
    for (auto _ : state) {
        auto process = TermPTY::PTYProcess::create("/bin/sh", {"sh", "-c", "ls"}, {100, 30, 0, 0},
                                                   home ? home : "/", {{"PATH", "/usr/bin:/bin"}});
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        // Both callbacks are set before start(), so a quick exit cannot come before its handler.
        process->onOutput = [](TermPTY::SessionTransport::Bytes) {};
        process->onExit = [&](std::int32_t) {
            // Notifying under the lock keeps the waiter from returning, and from destroying these
            // locals, before notify_all is done.
            std::lock_guard held(lock);
            done = true;
            ended.notify_all();
        };
        process->start();
        std::unique_lock held(lock);
        // The predicate also covers an exit that came before this wait.
        ended.wait(held, [&] { return done; });
    }
}
BENCHMARK(BM_LsOnPseudoTerminal)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The program's one application; without a display it is made offscreen.
QGuiApplication& application() {
    // Qt picks its platform when the application is constructed, so the variable must be set
    // before that.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return OmbryBench::application();
}

// A terminal-like capture: dark cells, about half holding a light glyph-shaped mark.
const QImage& capture() {
    static const QImage image = [] {
        // Margins of 28 and 20 pixels on each side give 2 * 28 + 200 * 16 = 3256 by 2 * 20 + 60 *
        // 34 = 2080 pixels.
        QImage made(2 * 28 + captureColumns * cellWidth, 2 * 20 + captureRows * cellHeight,
                    QImage::Format_ARGB32_Premultiplied);
        made.fill(QColor(24, 26, 32));
        QPainter painter(&made);
        // The fixed seed gives the same picture, and so comparable PNG sizes, on every run.
        std::mt19937 random(7);
        for (int row = 0; row < captureRows; ++row)
            for (int column = 0; column < captureColumns; ++column) {
                if (random() % 2) continue;
                const int x = 28 + column * cellWidth, y = 20 + row * cellHeight;
                const QColor ink = QColor::fromHsv(static_cast<int>(random() % 360), 60, 230);
                // A "C" in a 16 by 34 cell: the stem runs from y + 8 to y + 26, and the lower bar,
                // from y + 23, ends level with it.
                painter.fillRect(x + 3, y + 8, cellWidth - 6, 3, ink);
                painter.fillRect(x + 3, y + 8, 3, cellHeight - 16, ink);
                painter.fillRect(x + 3, y + cellHeight - 11, cellWidth - 6, 3, ink);
            }
        return made;
    }();
    return image;
}

void BM_StyledPNGExport(benchmark::State& state) {
    application();
    const Ombry::ScreenshotStyle style{true, true, Ombry::ScreenshotStyle::Background::ocean,
                                       "Ombry"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto styled = style.render(capture(), "Ombry", captureScale, QColor(24, 26, 32));
        const auto data = Ombry::screenshotPNGData(*styled, captureScale);
        bytes = static_cast<std::size_t>(data->size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StyledPNGExport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PNGEncodeOnly(benchmark::State& state) {
    application();
    // Styled once outside the loop, so that only the encoding is timed.
    const auto styled =
        Ombry::ScreenshotStyle{true, true, Ombry::ScreenshotStyle::Background::ocean, "Ombry"}
            .render(capture(), "Ombry", captureScale, QColor(24, 26, 32));
    for (auto _ : state) benchmark::DoNotOptimize(Ombry::screenshotPNGData(*styled, captureScale));
}
BENCHMARK(BM_PNGEncodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// python3-PIL saving the same styled pixels as PNG; only the save is timed (by Python).
void BM_PILEncodeSamePixels(benchmark::State& state) {
    application();
    BenchFolder folder("pil");
    // RGBA8888 has the byte order and straight alpha PIL's 'RGBA' mode expects, and four bytes a
    // pixel leave no row padding, so the buffer is exactly width * height * 4 bytes, as frombytes
    // requires.
    const auto styled =
        Ombry::ScreenshotStyle{true, true, Ombry::ScreenshotStyle::Background::ocean, "Ombry"}
            .render(capture(), "Ombry", captureScale, QColor(24, 26, 32))
            ->convertToFormat(QImage::Format_RGBA8888);
    const std::string raw = (folder.path / "pixels.rgba").string();
    {
        // The scope closes the file, flushing the pixels before Python reads them.
        std::ofstream file(raw, std::ios::binary);
        file.write(reinterpret_cast<const char*>(styled.constBits()), styled.sizeInBytes());
    }
    // The clock starts after the imports and the file read, and the PNG goes to memory, so neither
    // interpreter start nor disk counts.
    const std::string script =
        "import sys, io, time\nfrom PIL import Image\n"
        "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
        "im = Image.frombytes('RGBA', (w, h), open(sys.argv[1], 'rb').read())\n"
        "start = time.perf_counter(); buf = io.BytesIO(); im.save(buf, 'PNG', dpi=(144, 144))\n"
        "print(time.perf_counter() - start)\n";
    for (auto _ : state) {
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c", QString::fromStdString(script), QString::fromStdString(raw),
                      QString::number(styled.width()), QString::number(styled.height())});
        // A missing interpreter, a failed import and a run over 60 seconds all end here.
        if (!python.waitForFinished(60'000) || python.exitCode() != 0) {
            state.SkipWithError("python3-PIL is not available");
            return;
        }
        // Python prints seconds, the unit SetIterationTime takes: "0.25" is reported as 250 ms.
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}
BENCHMARK(BM_PILEncodeSamePixels)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
