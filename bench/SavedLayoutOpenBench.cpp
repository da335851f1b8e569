// Opening a nine-pane saved layout until every pane has drawn its bash prompt, beside nine
// `bash -i` on pseudo-terminals reaching their prompts: the shells' own start is the floor.
// Run under a display (xvfb-run) for drawn panes; offscreen works too.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/PaneEventMailbox.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "bench/QtBenchApplication.h"
#include "pty/process/PTYProcess.h"

namespace {

constexpr int paneCount = 9;
// How long the shells may take on a loaded machine before a run counts as failed: far above
// the time measured, which is the time the prompts took.
constexpr auto promptLimit = std::chrono::seconds(60);

// Which panes are not at their prompt, for the failure's message: their sizes, and whether
// their mailboxes hold events no delivery is coming for.
std::string missingPrompts(const std::vector<Ombry::PaneView*>& panes,
                           const Ombry::TabContentView& tab) {
    int missing = 0;
    int unintegrated = 0;
    std::string sizes;
    for (auto* pane : panes) {
        if (pane->model().atPrompt) continue;
        ++missing;
        if (!pane->session().isShellIntegrated()) ++unintegrated;
        sizes += " " + std::to_string(pane->width()) + "x" + std::to_string(pane->height()) +
                 (pane->isVisible() ? "" : " hidden");
        if (const auto mailbox = tab.mailbox(pane)) {
            const auto held = mailbox->occupancy();
            sizes += " (" + std::to_string(held.sequence) + " events posted, " +
                     std::to_string(held.slots + held.notifications + held.completions) +
                     " waiting" + (held.scheduled ? ", a delivery scheduled)" : ")");
        }
    }
    return std::to_string(missing) + " of " + std::to_string(panes.size()) +
           " panes never reached their prompt (" + std::to_string(unintegrated) +
           " of them without shell integration; sizes" + sizes + ")";
}

// Three columns of three panes: in the default 960 by 600 window each pane has about 320 by
// 200 pixels (halving the window eight times left the last panes 59 by 36, a grid too small for
// a prompt).
OmbryLibrary::LayoutShape<Ombry::PaneSpec> ninePanes() {
    using Shape = OmbryLibrary::LayoutShape<Ombry::PaneSpec>;
    using OmbryLibrary::LayoutAxis;
    const auto threeOf = [](LayoutAxis axis, const auto& part) {
        return Shape::split(axis, 1.0 / 3, part(), Shape::split(axis, 0.5, part(), part()));
    };
    const auto pane = [] { return Shape::leaf(Ombry::SavedLayouts::blankPaneSpec()); };
    const auto column = [&] { return threeOf(LayoutAxis::vertical, pane); };
    return threeOf(LayoutAxis::horizontal, column);
}

void BM_SavedLayoutNinePanesToDrawnPrompts(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    Ombry::AppDefaults::shared().set("pane.titleBar", "never");
    static QTemporaryDir home;
    const std::string folder = home.path().toStdString();
    TermMux::PaneLaunchContext context;
    context.applicationEnvironment = {
        {"PATH", "/usr/bin:/bin"}, {"HOME", folder}, {"LANG", "C.UTF-8"}};
    context.loginShell = "/bin/bash";
    context.homeFolder = folder;
    context.shellIntegrationDefault = true;
    Ombry::Testing::useLaunchedPanes(context, Ombry::Testing::surfaceViews());
    const Ombry::LayoutSpec layout("bench", std::nullopt, Ombry::LayoutSpec::OpenTarget::newWindow,
                                   ninePanes());
    // A new window needs a registry to join (the program's delegate is one).
    static Ombry::Testing::RecordingWindowRegistry windows;
    for (auto _ : state) {
        const auto before = Ombry::Testing::allTerminalWindows();
        Ombry::SavedLayouts::open(layout, nullptr, std::nullopt, &windows);
        Ombry::TerminalWindow* window = nullptr;
        for (auto* candidate : Ombry::Testing::allTerminalWindows())
            if (!before.contains(candidate)) window = candidate;
        if (!window) {
            state.SkipWithError("the layout did not open");
            return;
        }
        const auto panes = window->content()->panes();
        // A prompt is drawn once the shell marked it and the pane painted since.
        const bool ready = OmbryBench::spinUntil(
            [&] {
                for (auto* pane : panes)
                    if (!pane->model().atPrompt) return false;
                return true;
            },
            promptLimit);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.PauseTiming();
        const std::string missing =
            ready ? std::string() : missingPrompts(panes, *window->content());
        window->close();
        OmbryBench::spinUntil([] { return false; }, std::chrono::milliseconds(50));
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError(missing.c_str());
            return;
        }
    }
}
BENCHMARK(BM_SavedLayoutNinePanesToDrawnPrompts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_NineBashOnPTYsToPrompt(benchmark::State& state) {
    static QTemporaryDir home;
    const std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"},
                                                 {"HOME", home.path().toStdString()},
                                                 {"PS1", "ready$ "},
                                                 {"LANG", "C.UTF-8"}};
    for (auto _ : state) {
        std::vector<std::shared_ptr<TermPTY::PTYProcess>> shells;
        auto seen = std::make_shared<std::array<std::atomic<bool>, paneCount>>();
        for (int i = 0; i < paneCount; ++i) {
            auto process =
                TermPTY::PTYProcess::create("/bin/bash", {"bash", "--noprofile", "--norc", "-i"},
                                            {100, 30, 0, 0}, home.path().toStdString(), env);
            auto text = std::make_shared<std::string>();
            auto lock = std::make_shared<std::mutex>();
            process->onOutput = [seen, i, text, lock](TermPTY::SessionTransport::Bytes bytes) {
                std::lock_guard guard(*lock);
                text->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                if (text->find("ready$ ") != std::string::npos) (*seen)[std::size_t(i)] = true;
            };
            process->start();
            shells.push_back(process);
        }
        const auto deadline = std::chrono::steady_clock::now() + promptLimit;
        bool ready = false;
        while (!ready && std::chrono::steady_clock::now() < deadline) {
            ready = true;
            for (const auto& flag : *seen) ready = ready && flag.load();
            if (!ready) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        for (auto& shell : shells) shell->terminate();
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("a shell never reached its prompt");
            return;
        }
    }
}
BENCHMARK(BM_NineBashOnPTYsToPrompt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
