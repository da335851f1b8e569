// A program flooding a pane with OSC titles, against the same number of bytes of plain text
// through the same kind of pane, in one run: the bytes go through the engine on a feeding
// thread (as the pseudo-terminal's queue would), the host events through the pane's event
// mailbox, and the deliveries run on the main thread. Reports both throughputs and their ratio,
// the longest main-thread event pass (an upper bound of one delivery), and the resident memory
// growth over a ten-second title flood; beside them, both workloads through an engine alone. Runs
// offscreen.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "TermSession/session/StreamTerminalSession.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "bench/FedPaneSession.h"
#include "bench/QtBenchApplication.h"
#include "bench/ResidentMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t chunkSize = 65'536;         // one pseudo-terminal read
constexpr std::size_t workloadBytes = 32u << 20;  // per throughput measurement
constexpr auto memoryFloodTime = std::chrono::seconds(10);

// One pane in a tab, wired as the application wires it.
struct FedPane {
    FedPane() {
        if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        OmbryBench::application();
        Ombry::Testing::useSessionPanes([this](const TermMux::PaneLaunchRequest&) {
            auto owned = std::make_shared<OmbryBench::FedPaneSession>();
            session = owned.get();
            return owned;
        });
        tab.reset(Ombry::TabContentView::open(Ombry::Testing::testTabServices(),
                                              Ombry::Testing::testWorkspace(), {},
                                              QSize(800, 600)));
        pane = tab->focused();
    }
    OmbryBench::FedPaneSession* session;
    Ombry::PaneView* pane;
    std::unique_ptr<Ombry::TabContentView> tab;
};

std::string repeatedTo(std::size_t size, const auto& piece) {
    std::string out;
    out.reserve(size + 64);
    for (std::uint64_t i = 0; out.size() < size; ++i) out += piece(i);
    out.resize(size);
    return out;
}

// OSC 0 titles, each a different one, as a program updating its title in a loop prints them.
const std::string& titleFlood() {
    static const std::string bytes = repeatedTo(workloadBytes, [](std::uint64_t i) {
        return "\x1b]0;build step " + std::to_string(i) + "\a";
    });
    return bytes;
}

const std::string& plainText() {
    static const std::string bytes = repeatedTo(workloadBytes, [](std::uint64_t i) {
        return "compiling module " + std::to_string(i) + " of the project tree\r\n";
    });
    return bytes;
}

struct Pass {
    double seconds = 0;
    double longestEventPassMs = 0;
    std::size_t eventPasses = 0;
    std::size_t passesOverOneMs = 0;
    std::size_t bytes = 0;
};

// Feeds the bytes (in reads of chunkSize; over and over until the time is up when one is given)
// on a thread of their own while the main thread runs its event loop. An event pass is the time
// from the loop's waking to its next wait, so it holds at most one delivery of the one pane.
Pass run(FedPane& pane, const std::string& bytes, std::optional<Clock::duration> during,
         const std::function<void()>& everySecond = {}) {
    Pass pass;
    QEventLoop loop;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    Clock::time_point woke = Clock::now();
    auto nextSecond = woke + std::chrono::seconds(1);
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                        [&] { woke = Clock::now(); });
    const auto blocking =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            const auto now = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - woke).count();
            pass.longestEventPassMs = std::max(pass.longestEventPassMs, ms);
            ++pass.eventPasses;
            pass.passesOverOneMs += ms > 1.0;
            if (everySecond && now >= nextSecond) {
                everySecond();
                nextSecond += std::chrono::seconds(1);
            }
        });
    std::atomic<std::size_t> fed{0};
    const auto start = Clock::now();
    std::thread feeder([&] {
        do {
            for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
                const auto piece = std::string_view(bytes).substr(at, chunkSize);
                pane.session->feed(piece);
                fed += piece.size();
                if (during && Clock::now() - start >= *during) break;
            }
        } while (during && Clock::now() - start < *during);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    feeder.join();
    pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    QObject::disconnect(awake);
    QObject::disconnect(blocking);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    pass.bytes = fed;
    return pass;
}

// The same bytes through an engine alone, with nobody listening: what the terminal's own
// handling of a title costs, the ceiling of any pane.
double engineAloneMBps(const std::string& bytes) {
    TermSession::StreamTerminalSession stream(
        100, 30, [](std::vector<std::uint8_t>) { return true; },
        [](std::uint16_t, std::uint16_t) {});
    const auto feedAll = [&] {
        for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
            const auto piece = std::string_view(bytes).substr(at, chunkSize);
            stream.feed({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
        }
    };
    feedAll();  // the scrollback is allocated once, as in the pane that ran before
    const auto start = Clock::now();
    feedAll();
    return double(bytes.size()) / std::chrono::duration<double>(Clock::now() - start).count() / 1e6;
}

void BM_PaneTitleFloodAgainstPlainText(benchmark::State& state) {
    FedPane pane;
    titleFlood();
    plainText();
    for (auto _ : state) {
        const Pass plain = run(pane, plainText(), std::nullopt);
        const Pass flood = run(pane, titleFlood(), std::nullopt);
        const double plainMBps = double(plain.bytes) / plain.seconds / 1e6;
        const double floodMBps = double(flood.bytes) / flood.seconds / 1e6;
        state.counters["plain_MB_per_s"] = plainMBps;
        state.counters["flood_MB_per_s"] = floodMBps;
        state.counters["flood_over_plain"] = floodMBps / plainMBps;
        state.counters["longest_event_pass_ms"] =
            std::max(plain.longestEventPassMs, flood.longestEventPassMs);
        state.counters["engine_alone_flood_MB_per_s"] = engineAloneMBps(titleFlood());
        state.counters["engine_alone_plain_MB_per_s"] = engineAloneMBps(plainText());
    }
}
BENCHMARK(BM_PaneTitleFloodAgainstPlainText)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PaneTitleFloodMemory(benchmark::State& state) {
    FedPane pane;
    titleFlood();
    for (auto _ : state) {
        double afterFirstSecond = 0;
        const Pass flood = run(pane, titleFlood(), memoryFloodTime, [&] {
            if (afterFirstSecond == 0) afterFirstSecond = OmbryBench::residentMiB();
        });
        state.counters["resident_growth_MiB"] = OmbryBench::residentMiB() - afterFirstSecond;
        state.counters["longest_event_pass_ms"] = flood.longestEventPassMs;
        state.counters["event_passes"] = double(flood.eventPasses);
        state.counters["passes_over_1ms"] = double(flood.passesOverOneMs);
        state.counters["flood_MB_per_s"] = double(flood.bytes) / flood.seconds / 1e6;
        state.counters["title"] = pane.pane->title().startsWith(QStringLiteral("build step "));
    }
}
BENCHMARK(BM_PaneTitleFloodMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
