// One keystroke of the layout overview's search: every pane of 16 tabs of 4 panes tested against
// the query as typed so far, as the overview does on each change of the field.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/overview/OverviewPaneInfo.h"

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
