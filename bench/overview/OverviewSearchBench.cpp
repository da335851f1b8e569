// One keystroke of the layout overview's search: every pane of 16 tabs of 4 panes tested against
// the query as typed so far, as the overview does on each change of the field; and the same
// keystroke through the open overview, cards and grid included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <vector>

#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewPaneInfo.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "bench/QtBenchApplication.h"

namespace {

std::vector<Ombry::OverviewPaneInfo> panes() {
    std::vector<Ombry::OverviewPaneInfo> out;
    const char* const commands[] = {"make -j8", "npm test", "tail -f /var/log/syslog", "vim"};
    for (int tab = 0; tab < 16; ++tab)
        for (int pane = 0; pane < 4; ++pane)
            out.push_back({QStringLiteral("pane %1-%2").arg(tab).arg(pane),
                           QStringLiteral("~/src/project-%1/module-%2").arg(tab).arg(pane),
                           QStringLiteral("feature/branch-%1").arg(tab),
                           pane == 3 ? std::optional(QStringLiteral("host-%1.example").arg(tab))
                                     : std::nullopt,
                           QString::fromUtf8(commands[pane])});
    return out;
}

void BM_OverviewSearchKeystroke(benchmark::State& state) {
    const auto all = panes();
    const QString typed = QStringLiteral("module-3 test");
    int length = 1;
    for (auto _ : state) {
        const Ombry::OverviewSearch search(typed.left(length));
        int matching = 0;
        for (const auto& pane : all) matching += search.matches(pane) ? 1 : 0;
        benchmark::DoNotOptimize(matching);
        length = length % int(typed.size()) + 1;
    }
    state.counters["panes"] = double(all.size());
}
BENCHMARK(BM_OverviewSearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The whole keystroke as the overview takes it: 16 windows of 4 panes without programs, the
// overview open over the first, one character more (or, after the last, the first alone) set
// into its search field, which filters and restyles every card and lays out the grid.
void BM_OverviewViewKeystroke(benchmark::State& state) {
    static QTemporaryDir settings;
    ::setenv("OMBRY_CONFIG", settings.filePath("ombry.toml").toUtf8().constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    OmbryBench::application();
    Ombry::Testing::useSessionPanes([](const Ombry::PaneLaunchRequest&) {
        return std::make_shared<Ombry::Testing::StubPaneSession>();
    });
    std::vector<Ombry::TerminalWindow*> windows;
    for (int tab = 0; tab < 16; ++tab) {
        auto* view = Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                                 Ombry::Testing::testWorkspace(), {}, {1200, 800});
        for (int pane = 1; pane < 4; ++pane)
            view->splitFocusedPane(pane % 2 ? OmbryLibrary::LayoutAxis::horizontal
                                            : OmbryLibrary::LayoutAxis::vertical);
        int index = 0;
        for (Ombry::PaneView* pane : view->panes())
            pane->model().customName =
                QStringLiteral("pane %1-%2 module-%2").arg(tab).arg(index++).toStdString();
        windows.push_back(Ombry::TerminalWindow::make(view, QSize(1200, 800)));
        windows.back()->makeKeyAndOrderFront();
    }
    const Ombry::TerminalWindowPanes openPanes(Ombry::Testing::testWorkspace());
    Ombry::LayoutOverviewView::toggle(*windows.front(), openPanes);
    Ombry::LayoutOverviewView* overview = Ombry::LayoutOverviewView::shown(*windows.front());
    const QString typed = QStringLiteral("module-3 test");
    int length = 1;
    for (auto _ : state) {
        overview->search()->setText(typed.left(length));
        benchmark::DoNotOptimize(overview->visibleCards().size());
        length = length % int(typed.size()) + 1;
    }
    state.counters["panes"] = 64;
    for (Ombry::TerminalWindow* window : windows) window->close();
    OmbryBench::spinUntil([] { return Ombry::Testing::allTerminalWindows().isEmpty(); });
}
BENCHMARK(BM_OverviewViewKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
