// The memory benchmark: real panes put through the states a pane passes in the application,
// engines alone, a large scrollback before and after compression, a scrollback at its byte limit
// and repeated open and close, each measured as a settled process footprint.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "app/bench/BenchGL.h"
#include "app/bench/BenchMode.h"
#include "app/bench/BenchPane.h"
#include "app/bench/MemoryBenchmarkTexts.h"
#include "app/bench/MemoryBudget.h"
#include "app/bench/ProcessFootprint.h"

namespace Ombry {
namespace {

// Measures how much memory terminal panes take by moving a set of them through one long chain of
// states and reading the settled footprint after each. Each state builds on the one before, so the
// order of the steps is part of what the metrics mean. After the panes come engines without a
// renderer, two scrollback scenarios and a leak check by repeated opening and closing. All panes
// are gone before the measurement returns, while the caller's GL context still exists.
constexpr int paneWidth = 3200;
constexpr int paneHeight = 2000;
constexpr std::int64_t paneScrollback = 64LL * 1'048'576;
constexpr std::int64_t largeScrollback = 256LL * 1'048'576;
constexpr std::int64_t compressionCallLimit = 1'000'000;
constexpr std::int64_t limitFillBytes = 62'914'559;  // below 60 MiB
constexpr std::int64_t limitFillLines = 2'000'000;

// Gives none if the engine or the renderer cannot be made, and the callers then go on without that
// pane. Returning moves the members out, so the local's destructor finds no layer or renderer to
// release.
std::optional<BenchPane> makePane(std::int64_t label) {
    BenchPane pane;
    pane.engine = makeBenchEngine(220, 70, paneScrollback);
    if (!pane.engine) return std::nullopt;
    pane.renderer = makeBenchRenderer();
    if (!pane.renderer) return std::nullopt;
    pane.attachLayer(paneWidth, paneHeight);
    for (const auto& line : MemoryBenchmarkTexts::paneFill(label)) pane.engine->feedOutputText(line);
    return pane;
}

void drawTicks(BenchPane& pane, int count) {
    for (int tick = 0; tick < count; ++tick) {
        // Carriage return plus erase-line rewrites the same row, so ticks change the screen
        // without adding scrollback that would blur the footprint.
        pane.engine->feedOutputText(fmt::format("\r\x1b[2Ktick {}", tick));
        pane.draw(tick == 0);
    }
    // Waits so that no frame is still in flight when the caller measures.
    pane.renderer->waitForIdle();
}

void compress(TermEngine::TerminalEngine& engine) {
    // Each call does a part of the work and false ends the loop; the limit bounds it should the
    // engine go on answering true.
    for (std::int64_t calls = 0; calls <= compressionCallLimit; ++calls)
        if (!engine.compressScrollback()) break;
}

double mib(std::int64_t bytes) { return BenchMode::mebibytes(static_cast<double>(bytes)); }

// Feeds scrollback lines first ..< first + count.
void feedLines(TermEngine::TerminalEngine& engine, std::int64_t first, std::int64_t count) {
    for (std::int64_t line = first; line < first + count; ++line)
        engine.feedOutputText(MemoryBenchmarkTexts::compilerWarningLine(line));
}

// The scenario; false when a scrollback engine cannot be made.
bool measure(std::int64_t paneCount, MemoryMetrics& metrics) {
    const double perPane = static_cast<double>(paneCount);
    // One throwaway pane is drawn and destroyed before the baseline is taken, so costs the process
    // pays once are not charged to the measured panes.
    if (auto warmUp = makePane(-1)) {
        drawTicks(*warmUp, 3);
        warmUp->renderer->reset();
    }
    const double baseline = ProcessFootprint::settled();
    metrics.record("app_baseline_mib", baseline);
    const auto recordPanes = [&](const std::string& name) {
        // Growth over the baseline, shared among the panes: with a baseline of 100 MiB, 500 MiB
        // for four panes records 100.
        metrics.record(name, (ProcessFootprint::settled() - baseline) / perPane);
    };

    std::vector<BenchPane> panes;
    for (std::int64_t index = 0; index < paneCount; ++index)
        if (auto pane = makePane(index)) panes.push_back(std::move(*pane));
    for (auto& pane : panes) drawTicks(pane, 6);
    recordPanes("visible_pane_mib");
    // Hiding is taken apart into three steps, each measured: the renderer is reset, the layer
    // shrinks to one pixel, and its drawables are cleared. The difference between neighbouring
    // metrics is what that step gave back.
    for (auto& pane : panes) pane.renderer->reset();
    recordPanes("hidden_pane_renderer_released_mib");
    for (auto& pane : panes) pane.layer->setDrawableSize(1, 1);
    recordPanes("hidden_pane_drawable_1px_mib");
    for (auto& pane : panes) pane.layer->clearDrawables();
    recordPanes("hidden_pane_mib");
    double longest = 0;
    for (auto& pane : panes) {
        const double start = BenchMode::now();
        // The timed span covers resizing, a forced frame and the wait for it to finish. The
        // slowest pane is reported, not the average.
        pane.layer->setDrawableSize(paneWidth, paneHeight);
        pane.draw(true);
        pane.renderer->waitForIdle();
        longest = std::max(longest, (BenchMode::now() - start) * 1000);
    }
    metrics.record("reshow_same_layer_ms_max", longest);
    // The same six ticks as for the first visible state, so that the two figures can be compared.
    for (auto& pane : panes) drawTicks(pane, 6);
    recordPanes("reshown_pane_mib");
    for (auto& pane : panes) {
        pane.layer->setDrawableSize(1, 1);
        pane.layer->clearDrawables();
    }
    // Only the layers go in this round; the renderers are not reset, unlike in the first hiding.
    for (auto& pane : panes) pane.layer.reset();
    recordPanes("hidden_pane_layer_dropped_mib");
    longest = 0;
    for (auto& pane : panes) {
        const double start = BenchMode::now();
        pane.attachLayer(paneWidth, paneHeight);
        pane.draw(true);
        pane.renderer->waitForIdle();
        longest = std::max(longest, (BenchMode::now() - start) * 1000);
    }
    metrics.record("reshow_ms_max", longest);
    // Must be read before the panes are cleared; the first pane stands for the rest because all
    // are made with the same size and scrollback.
    metrics.record("pane_engine_resident_mib",
                   panes.empty() ? 0.0 : mib(panes.front().engine->memoryUsage().residentBytes));
    panes.clear();
    recordPanes("closed_panes_residual_mib");

    const double engineBaseline = ProcessFootprint::settled();
    std::vector<std::shared_ptr<TermEngine::TerminalEngine>> engines;
    for (std::int64_t index = 0; index < paneCount; ++index)
        if (auto engine = makeBenchEngine(220, 70, paneScrollback)) engines.push_back(std::move(engine));
    metrics.record("engine_only_pane_mib",
                   (ProcessFootprint::settled() - engineBaseline) /
                       static_cast<double>(std::max<std::size_t>(engines.size(), 1)));
    engines.clear();

    const double scrollbackBaseline = ProcessFootprint::settled();
    {
        auto engine = makeBenchEngine(120, 40, largeScrollback);
        if (!engine) return false;
        // The engine's own count and the process footprint are both recorded, before and after
        // compression, to show how much of the saving reaches the process.
        feedLines(*engine, 0, 100'000);
        metrics.record("scrollback_100k_raw_mib", mib(engine->memoryUsage().residentBytes));
        metrics.record("scrollback_100k_raw_footprint_mib",
                       ProcessFootprint::settled() - scrollbackBaseline);
        const double start = BenchMode::now();
        compress(*engine);
        metrics.record("scrollback_100k_compress_s", BenchMode::now() - start);
        const auto usage = engine->memoryUsage();
        metrics.record("scrollback_100k_compressed_mib", mib(usage.residentBytes));
        metrics.record("scrollback_100k_compressed_footprint_mib",
                       ProcessFootprint::settled() - scrollbackBaseline);
        if (!usage.compressionSupported)
            BenchMode::printLine("warning: compression not supported on this platform");
    }
    {
        auto engine = makeBenchEngine(120, 40, paneScrollback);
        if (!engine) return false;
        std::int64_t fed = 0;
        // Usage is checked once per 10,000 lines. The line bound ends the loop if the resident
        // size never passes the threshold.
        while (engine->memoryUsage().residentBytes <= limitFillBytes && fed < limitFillLines) {
            feedLines(*engine, fed, 10'000);
            fed += 10'000;
        }
        // The threshold lies below the 64 MiB limit, so these further lines push the scrollback on
        // towards it before the reading.
        feedLines(*engine, fed, 50'000);
        metrics.record("scrollback_cap_raw_mib", mib(engine->memoryUsage().residentBytes));
        compress(*engine);
        metrics.record("scrollback_cap_compressed_mib", mib(engine->memoryUsage().residentBytes));
    }

    const auto openAndClose = [](int times) {
        for (int label = 0; label < times; ++label)
            if (auto pane = makePane(label)) drawTicks(*pane, 3);
    };
    // Three cycles before the baseline absorb first-time allocations, so growth over the next
    // twenty points to memory that closing a pane does not give back.
    openAndClose(3);
    const double cycleBaseline = ProcessFootprint::settled();
    openAndClose(20);
    metrics.record("open_close_20_growth_mib", ProcessFootprint::settled() - cycleBaseline);
    return true;
}

}  // namespace

int BenchMode::runMemory(const Arguments& arguments, BenchApplication& application) {
    const auto panes = countOption("--panes", arguments, 4);
    if (!panes) return 2;
    // Surface and context are declared before the measurement and outlive it, as the panes need a
    // current context even for their destruction.
    BenchGLSurface surface(application);
    BenchGLContext context;
    if (!context.makeCurrent(surface)) {
        writeFailure("no OpenGL 3.3 context can be made");
        return 2;
    }
    MemoryMetrics metrics;
    if (!measure(*panes, metrics)) return 2;
    std::fflush(stdout);
    // Written before the budget comparison, which returns directly, so the JSON exists even when
    // the budget is exceeded.
    if (const auto json = argumentValue("--json", arguments)) metrics.writeJSON(*json);
    if (const auto budget = argumentValue("--budget", arguments)) return metrics.compareWithBudget(*budget);
    return 0;
}

}  // namespace Ombry
