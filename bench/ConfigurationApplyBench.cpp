// From a saved change of ombry.toml (a replacing rename, as editors save) to all 16 panes of a
// window having applied it: the folder event, the reload on a pool thread, and the apply on the
// main thread (user defaults and every pane's font size, bidi, option-as-Meta and copy on
// select), with and without a new font size. Goal: under 100 ms. Needs an X server (the panes
// draw with OpenGL): run as
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 build/bench/ombry-bench --benchmark_filter=ConfigurationApply
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "bench/QtBenchApplication.h"
#include "platform/defaults/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t paneCount = 16;
constexpr std::chrono::milliseconds settleTime{500};
constexpr std::chrono::milliseconds applyLimit{5000};

using OmbryBench::application;
using OmbryBench::spinUntil;

void BM_ConfigurationApplyToSixteenPanes(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X server: run under xvfb-run");
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ombry-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    ::setenv("OMBRY_CONFIG", folder.c_str(), 1);
    application();
    Ombry::installTerminalPaneFactory(Ombry::Testing::testTabServices());
    // A pane whose view cannot draw (no OpenGL on this display) fails the benchmark, not the run.
    Ombry::TerminalWindow* window = nullptr;
    try {
        window = Ombry::TerminalWindow::make(Ombry::TabContentView::open(
            Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {1600, 1000}));
        window->makeKeyAndOrderFront();
        while (window->content()->panes().size() < paneCount) {
            auto panes = window->content()->panes();
            window->content()->focus(panes[panes.size() / 2], false);
            window->content()->splitFocusedPane(panes.size() % 2
                                                    ? OmbryLibrary::LayoutAxis::horizontal
                                                    : OmbryLibrary::LayoutAxis::vertical);
        }
    } catch (const TermView::TerminalSurfaceView::Failure& failure) {
        const std::string reason = std::string("a pane's view cannot be made: ") + failure.what();
        state.SkipWithError(reason.c_str());
        return;
    }
    std::vector<TermView::TerminalSurfaceView*> surfaces;
    for (auto* pane : window->content()->panes())
        surfaces.push_back(qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()));

    const auto file = folder / "ombry.toml";
    OmbryDefaults::UserDefaults defaults(folder / "bench-defaults.json");
    // The panes an apply reaches: every terminal window's, as the program gives them.
    Ombry::TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    Ombry::AppConfiguration::Options options;
    options.defaults = &defaults;
    options.panes = &openPanes;
    Ombry::AppConfiguration configuration(OmbryLibrary::ConfigurationFile(file), options);
    std::ofstream(file) << "font.size = 13.0\n";
    configuration.start();

    // Argument 1: the font size changes too (each pane lays out its glyphs and grid again).
    const bool changesFontSize = state.range(0) != 0;
    bool copies = false;
    for (auto _ : state) {
        copies = !copies;
        const auto temporary = folder / "ombry.toml.new";
        std::ofstream(temporary) << "font.size = " << (copies && changesFontSize ? "14.0" : "13.0") << "\n[terminal]\ncopy_on_select = "
                                 << (copies ? "true" : "false") << "\noption_as_meta = \"" << (copies ? "left" : "off")
                                 << "\"\n";
        const auto saved = Clock::now();
        std::filesystem::rename(temporary, file);
        const bool applied = spinUntil([&] {
            for (auto* surface : surfaces)
                if (surface->copiesOnSelect() != copies) return false;
            return true;
        }, applyLimit);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saved).count());
        if (!applied) {
            state.SkipWithError("the change did not reach every pane");
            break;
        }
        // The panes draw their new frames before the next change is saved (not timed).
        spinUntil([] { return false; }, settleTime);
    }
    window->close();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ConfigurationApplyToSixteenPanes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
