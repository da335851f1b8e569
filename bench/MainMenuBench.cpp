// The launch's main-menu step: building the bar from its tables, making the shortcut remapper,
// applying the settings file's key bindings (one binding, as a user who moved Split Right) and
// building the menu bar of one open window. Goal: under one frame (16 ms). Runs offscreen:
//   build/bench/ombry-bench --benchmark_filter=MainMenu
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QMainWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TermMux/workspace/Workspace.h"
#include "app/menu/MenuBarView.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/TabServices.h"
#include "app/window/MainMenuController.h"
#include "bench/QtBenchApplication.h"
#include "platform/defaults/UserDefaults.h"

namespace {

void BM_MainMenuBuildAndApplyBindings(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ombry-menu-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const auto file = root / "ombry" / "ombry.toml";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[[keybind]]\nkeys = \"cmd+opt+j\"\naction = \"split.right\"\n";
    OmbryDefaults::UserDefaults defaults(root / "defaults.json");
    Ombry::AppConfiguration::Options options;
    options.defaults = &defaults;
    options.appliesNativeSettings = false;
    Ombry::AppConfiguration configuration(OmbryLibrary::ConfigurationFile(file), options);
    configuration.start();
    QMainWindow window;
    TermMux::Workspace workspace;  // no windows: the menu's own targets find no pane
    Ombry::TabServices tabs;       // no tabs: no group is made

    for (auto _ : state) {
        Ombry::MainMenuController controller{workspace, tabs};
        controller.install(configuration);
        Ombry::MenuBarView view(controller.bar(), &window);
        benchmark::DoNotOptimize(view.menuBar());
        state.PauseTiming();
        if (configuration.errorMessage() || configuration.activeKeyBindings().size() != 1)
            state.SkipWithError("the binding was not applied");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_MainMenuBuildAndApplyBindings)->Unit(benchmark::kMillisecond);

}  // namespace
