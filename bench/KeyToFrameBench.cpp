// Key-to-frame latency of a terminal view: from a key event delivered to the view to the frame
// that shows the program's echo, over 1,000 keystrokes with `cat` on a real pseudo-terminal and
// the OpenGL renderer. Needs an X server: run as
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 build/bench/ombry-bench --benchmark_filter=KeyToFrame
// Counters (milliseconds): median and p99 of the whole latency, and the mean time spent in the
// view (key handling, engine encoding, the write), in transit (pseudo-terminal echo), and from
// the echo's arrival to the presented frame (engine feed, render flag, tick, renderer and Qt's
// paint of the widget). The renderer's own share is measured by its benchmarks.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/session/TerminalSession.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include "bench/QtBenchApplication.h"
#include <QKeyEvent>
#include <QMainWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <vector>

#include "TermView/view/TerminalView.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

using OmbryBench::application;
using OmbryBench::spinUntil;

void BM_KeyToFrame(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X server: run under xvfb-run");
        return;
    }
    application();
    const std::string home = std::filesystem::temp_directory_path().string();
    TermSession::TerminalLaunch launch{.executable = "/bin/cat", .arguments = {"cat"},
                                    .environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}},
                                    .directory = home, .requiresWorkingDirectory = false,
                                    .integrated = false};
    auto session = std::make_shared<TermSession::TerminalSession>(100, 30, launch, false);
    std::atomic<std::int64_t> outputAt{0};
    // The first output chunk after each keystroke (its echo); later chunks may change nothing.
    session->setOutputTap([&](TermSession::TerminalSession::Bytes) {
        std::int64_t none = 0;
        outputAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    });
    session->start(nullptr, nullptr);

    // Each presented frame, with the cursor cell it showed.
    struct TimedView final : TermView::TerminalView {
        using TermView::TerminalView::TerminalView;
        Clock::time_point presented{};
        int presentedColumn = -1;
        void didPresentFrame(const std::optional<TermEngine::StickyCommand>&) override {
            presented = Clock::now();
            const auto cursor = renderedCursorPosition();
            presentedColumn = cursor ? cursor->column : -1;
        }
    };
    auto* view = new TimedView(session);
    auto& presented = view->presented;
    auto& presentedColumn = view->presentedColumn;
    QMainWindow window;
    window.setCentralWidget(view);
    window.resize(900, 600);
    window.show();
    view->setFocus();
    spinUntil([&] { return view->isSurfaceVisible() && presented != Clock::time_point{}; });

    std::vector<double> total, inView, inTransit, inFrame;
    for (auto _ : state) {
        int column = 0;
        for (int stroke = 0; stroke < 1000; ++stroke) {
            if (stroke % 60 == 59) {
                column = 0;
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                QCoreApplication::sendEvent(view, &enter);
                spinUntil([] { return false; }, std::chrono::milliseconds(50));
            }
            const QString letter(QChar('a' + stroke % 26));
            outputAt = 0;
            const auto start = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + stroke % 26, Qt::NoModifier, letter);
            QCoreApplication::sendEvent(view, &press);
            const auto handled = Clock::now();
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + stroke % 26, Qt::NoModifier, letter);
            QCoreApplication::sendEvent(view, &release);
            // The frame that shows the echo is the first to put the cursor after it.
            ++column;
            const bool drawn = spinUntil([&] { return outputAt.load() != 0 && presentedColumn == column; });
            if (!drawn) {
                state.SkipWithError("no frame showed the echo");
                return;
            }
            const Clock::time_point output{Clock::duration(outputAt.load())};
            total.push_back(milliseconds(presented - start));
            inView.push_back(milliseconds(handled - start));
            inTransit.push_back(milliseconds(output - handled));
            inFrame.push_back(milliseconds(presented - output));
        }
    }
    std::sort(total.begin(), total.end());
    const auto mean = [](const std::vector<double>& values) {
        return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    };
    state.counters["median_ms"] = total[total.size() / 2];
    state.counters["p99_ms"] = total[total.size() * 99 / 100];
    state.counters["max_ms"] = total.back();
    state.counters["view_ms"] = mean(inView);
    state.counters["transit_ms"] = mean(inTransit);
    state.counters["output_to_frame_ms"] = mean(inFrame);
    session->terminate();
}
BENCHMARK(BM_KeyToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
