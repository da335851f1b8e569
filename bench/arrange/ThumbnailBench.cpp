// Live thumbnails of arrange mode: the cost of one pane's offscreen thumbnail against one ordinary
// forced frame of the same pane, and the CPU share of one core that arrange mode's refresh of 16
// panes at four per second takes. Needs an X server with Mesa (run it under
// TermRender/tests/with-display); real bash panes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/PaneThumbnail.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/TestWorkspace.h"
#include "bench/QtBenchApplication.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int paneCount = 16;
constexpr std::chrono::seconds waitLimit{20};
constexpr std::chrono::seconds shareWindow{3};

template <typename Condition>
bool spinUntil(Condition condition) {
    return OmbryBench::spinUntil(condition, waitLimit);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One window with 16 bash panes (a 4 × 4 grid), shown.
Ombry::TabContentView* tab() {
    static Ombry::TabContentView* made = [] {
        static QTemporaryDir settings;
        ::setenv("OMBRY_CONFIG", settings.path().toUtf8().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "ombry-bench-arrange";
        static char* argv[] = {name, nullptr};
        static auto* application = new QApplication(argc, argv);
        (void)application;
        Ombry::installTerminalPaneFactory(Ombry::Testing::testTabServices());
        auto* view = Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                                 Ombry::Testing::testWorkspace(), {}, {1200, 900});
        for (int column = 1; column < 4; ++column)
            view->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
        for (Ombry::PaneView* pane : view->panes())
            for (int row = 1; row < 4; ++row) {
                view->focus(pane, false);
                view->splitFocusedPane(OmbryLibrary::LayoutAxis::vertical);
            }
        view->show();
        spinUntil([&] { return view->isVisible() && view->panes().size() == paneCount; });
        const auto until = Clock::now() + std::chrono::seconds(2);
        spinUntil([&] { return Clock::now() > until; });  // the shells draw their prompts
        return view;
    }();
    return made;
}

void BM_PaneThumbnail(benchmark::State& state) {
    Ombry::PaneView* pane = tab()->panes().front();
    for (auto _ : state) {
        bool done = false;
        Ombry::renderPaneThumbnail(pane, [&](std::optional<QImage> image) {
            benchmark::DoNotOptimize(image);
            done = true;
        });
        if (!spinUntil([&] { return done; })) state.SkipWithError("no thumbnail");
    }
}
BENCHMARK(BM_PaneThumbnail)->Unit(benchmark::kMillisecond);

void BM_PaneForcedFrame(benchmark::State& state) {
    Ombry::PaneView* pane = tab()->panes().front();
    auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
    if (!surface) return state.SkipWithError("no surface");
    for (auto _ : state) {
        bool done = false;
        surface->drawing().render(true, std::nullopt, [&](const auto&) { done = true; });
        if (!spinUntil([&] { return done; })) state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_PaneForcedFrame)->Unit(benchmark::kMillisecond);

// Arrange mode's refresh: all 16 thumbnails every 250 ms for a few seconds; the CPU time spent
// beyond the same seconds without arrange mode, as a share of one core.
void BM_ArrangeRefreshShare(benchmark::State& state) {
    Ombry::TabContentView* view = tab();
    // The event loop waits in the poll between events, so only real work counts.
    auto spend = [](std::chrono::seconds span) {
        const double before = cpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
        return cpuSeconds() - before;
    };
    for (auto _ : state) {
        const double idle = spend(shareWindow);
        Ombry::ArrangeModeView::toggle(*view, Ombry::DisplayAccessibility{});
        const double arranging = spend(shareWindow);
        Ombry::ArrangeModeView::toggle(*view, Ombry::DisplayAccessibility{});
        state.counters["cpu_share_percent"] =
            100.0 * (arranging - idle) / double(shareWindow.count());
        state.counters["cpu_share_with_idle_percent"] =
            100.0 * arranging / double(shareWindow.count());
    }
}
BENCHMARK(BM_ArrangeRefreshShare)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
