// The render benchmark: drawing cost per frame under three synthetic workloads, then the memory
// and GPU cost of a number of panes.
#include <fmt/format.h>

#include <functional>
#include <vector>

#include "app/bench/BenchFixtures.h"
#include "app/bench/BenchGL.h"
#include "app/bench/BenchMode.h"
#include "app/bench/BenchPane.h"
#include "app/bench/ProcessFootprint.h"

namespace Ombry {
namespace {

// Draws panes in a single GL context, which runRender makes current before makePane creates any
// renderer. Each workload gets a pane of its own, warmed up and then timed while text is fed and
// drawn frame by frame. Afterwards the requested number of panes is built and held together, and
// the growth of the process footprint is read. An engine, renderer or context that cannot be made
// ends the benchmark with a failure line.
constexpr int drawableWidth = 3400;
constexpr int drawableHeight = 2100;
constexpr int warmUpFrames = 10;

// text is a plain function pointer from frame number to input, which lets the table be constexpr.
struct Workload {
    const char* name;
    std::string (*text)(std::int64_t frame);
};
constexpr Workload workloads[] = {
    {"one line (progress bar)", &BenchFixtures::progressLine},
    {"typing at prompt", &BenchFixtures::cursorLine},
    {"scrolling output", &BenchFixtures::loremLine},
};

std::optional<BenchPane> makePane(bool accessibility) {
    BenchPane pane;
    pane.engine = makeBenchEngine(200, 60, BenchMode::scrollbackBytes);
    if (!pane.engine) return std::nullopt;
    pane.renderer = makeBenchRenderer();
    if (!pane.renderer) return std::nullopt;
    pane.renderer->setCapturesAccessibilityText(accessibility);
    pane.attachLayer(drawableWidth, drawableHeight);
    pane.engine->feedOutputText(BenchFixtures::colourScreenText());
    return pane;
}

// Moves the cursor to rows 10 and 11 and writes over what is there; the number makes the panes
// differ.
std::string paneLabel(std::int64_t pane) {
    return fmt::format("\x1b[10;1H┌──────┐ 漢字かな交じり 😀🚀 pane {} → ≠ == != ->\x1b[11;1H└──────┘ "
                       "▁▂▃▄▅▆▇█ \xEE\x82\xB0",
                       pane);
}

}  // namespace

void BenchMode::runRender(const Arguments& arguments, BenchApplication& application) {
    const auto frames = countOption("--frames", arguments, 600);
    if (!frames) return;
    const auto panes = countOption("--panes", arguments, 4);
    if (!panes) return;
    const bool accessibility = flag("--accessibility", arguments);
    const bool energy = flag("--cpu-energy", arguments);
    BenchGLSurface surface(application);
    BenchGLContext context;
    if (!context.makeCurrent(surface)) {
        writeFailure("no OpenGL 3.3 context can be made");
        return;
    }
    printLine(std::string("accessibility text capture: ") + (accessibility ? "enabled" : "disabled"));
    for (const auto& workload : workloads) {
        auto pane = makePane(accessibility);
        if (!pane) {
            writeFailure("no engine or renderer can be made");
            return;
        }
        // The warm-up takes frames 0 to 9 and the timed loop goes on from 10, so the frame numbers
        // have no jump.
        for (int frame = 0; frame < warmUpFrames; ++frame) {
            pane->engine->feedOutputText(workload.text(frame));
            pane->draw(frame == 0);
        }
        const double wallStart = now();
        const double cpuStart = threadCPUTime();
        for (std::int64_t frame = 0; frame < *frames; ++frame) {
            pane->engine->feedOutputText(workload.text(warmUpFrames + frame));
            pane->draw(false);
        }
        // Feeding the text is inside the timed span, so the figures cover engine and drawing
        // together: 1.2 s over 600 frames print as 2.000 ms.
        const double wall = now() - wallStart;
        const double cpu = threadCPUTime() - cpuStart;
        const auto count = static_cast<double>(*frames);
        printLine(fmt::format("draw, {}: {:.3f} ms wall, {:.3f} ms CPU per frame ({} frames)",
                              workload.name, wall / count * 1000, cpu / count * 1000, *frames));
        // No per-process energy counter here.
        if (energy) printLine(fmt::format("CPU energy, {}: unavailable", workload.name));
    }

    // The workload panes are already destroyed here and do not count as growth, though heap they
    // left behind may still be in this baseline.
    const double before = ProcessFootprint::mebibytes();
    std::vector<BenchPane> made;
    for (std::int64_t index = 0; index < *panes; ++index) {
        auto pane = makePane(accessibility);
        if (!pane) {
            writeFailure("no engine or renderer can be made");
            return;
        }
        pane->engine->feedOutputText(paneLabel(index));
        pane->draw(true);
        // Kept until after the reading, so the footprint covers the panes together.
        made.push_back(std::move(*pane));
    }
    const double growth = ProcessFootprint::mebibytes() - before;
    // Taken from the first pane's renderer alone, not summed over the panes.
    const double gpu = made.empty() ? 0.0 : mebibytes(static_cast<double>(made.front().renderer->bufferMemory()));
    printLine(fmt::format(
        "memory, {} panes: +{:.1f} MiB footprint ({:.1f} MiB per pane), GPU allocated {:.1f} MiB",
        *panes, growth, growth / static_cast<double>(std::max<std::int64_t>(*panes, 1)), gpu));
    // Destroys the renderers before the context they were made in is released.
    made.clear();
    context.release(nullptr);
}

}  // namespace Ombry
