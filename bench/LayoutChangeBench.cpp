// One recorded layout change in a tab of 16 panes: the model's undoable swap (snapshot, swap,
// record), the tab's relayout and chrome as it hears of it, the announcement and the undo
// banner, as a recorded rearrangement runs it. Runs offscreen.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QWidget>

#include "TermMux/workspace/SessionPrivacyState.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "bench/QtBenchApplication.h"

namespace {

constexpr int paneCount = 16;

// A pane with no program behind it.
class IdlePaneSession final : public TermMux::PaneSession {
  public:
    void start(ExitCallback, EventCallback) override {}
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return "/tmp"; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    std::optional<Ombry::SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

void BM_PerformLayoutChange16Panes(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    Ombry::AppDefaults::shared().set("pane.titleBar", "always");
    Ombry::Testing::useSessionPanes(
        [](const Ombry::PaneLaunchRequest&) { return std::make_shared<IdlePaneSession>(); });
    auto* tab = Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                            Ombry::Testing::testWorkspace(), {}, {1600, 1000});
    tab->show();
    for (int i = 1; i < paneCount; ++i)
        tab->splitFocusedPane(i % 2 ? OmbryLibrary::LayoutAxis::horizontal
                                    : OmbryLibrary::LayoutAxis::vertical);
    const auto panes = tab->panes();
    for (auto _ : state) {
        tab->rearranger().swapPanes(panes.front(), panes.back(),
                                    QStringLiteral("A swapped with B"));
    }
    state.counters["panes"] = double(panes.size());
    delete tab;
}
BENCHMARK(BM_PerformLayoutChange16Panes)->Unit(benchmark::kMicrosecond);

}  // namespace
