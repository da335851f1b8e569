// The engine benchmark: parse throughput of a file through a terminal engine, then the time to
// build a frame of a styled full screen.
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "app/bench/BenchFixtures.h"
#include "app/bench/BenchGL.h"
#include "app/bench/BenchInputFile.h"
#include "app/bench/BenchMode.h"

namespace Ombry {
namespace {

// Times two things in turn: feeding a whole file through a terminal engine, and building frames
// from a styled screen. The file is read once, before any timing, and each run feeds it to a new
// engine in slices. The frame part comes after the parse line has been printed, so a missing
// renderer costs only the second result.
constexpr std::size_t sliceBytes = 65'536;
constexpr int warmUpBuilds = 5;
constexpr int measuredBuilds = 200;

std::unique_ptr<TermEngine::TerminalEngine> makeEngine(std::uint16_t columns, std::uint16_t rows) {
    try {
        return std::make_unique<TermEngine::TerminalEngine>(columns, rows,
                                                            BenchMode::scrollbackBytes);
    } catch (const std::exception& error) {
        BenchMode::writeFailure(error.what());
        return nullptr;
    }
}

}  // namespace

void BenchMode::runEngine(const std::string& path, const Arguments& arguments,
                          BenchApplication& application) {
    const auto runs = countOption("--runs", arguments, 5);
    if (!runs) return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = BenchInputFile::readWhole(path);
    } catch (const std::exception& error) {
        writeFailure(error.what());
        return;
    }
    std::vector<double> durations;
    for (std::int64_t run = 0; run < *runs; ++run) {
        // A new engine for each run keeps one run's scrollback out of the next, and making it
        // before the clock starts keeps construction out of the figure.
        auto engine = makeEngine(120, 40);
        if (!engine) return;
        const double start = now();
        // The last slice is cut to what remains: 150,000 bytes are fed as 65,536, 65,536 and
        // 18,928. An empty file feeds nothing.
        for (std::size_t offset = 0; offset < bytes.size(); offset += sliceBytes)
            engine->feedOutput(TermEngine::TerminalEngine::Bytes(bytes).subspan(
                offset, std::min(sliceBytes, bytes.size() - offset)));
        durations.push_back(now() - start);
    }
    const RunDurations sorted(std::move(durations));
    const double size = mebibytes(static_cast<double>(bytes.size()));
    const double median = sorted.median();
    // The guard on the median avoids dividing by zero when the clock saw no time pass.
    printLine(fmt::format("parse: {:.1f} MiB in {:.3f} s median ({:.0f} MiB/s), min {:.3f} s, runs {}",
                          size, median, median > 0 ? size / median : 0.0, sorted.minimum(), *runs));

    // The glyph atlas may rasterise through Qt's image classes, which want the application.
    application.ensure();
    std::unique_ptr<TermRender::TerminalRenderer> renderer;
    try {
        renderer = TermRender::TerminalRenderer::make(13, 2);
    } catch (const std::exception&) {
    }
    if (!renderer) return;  // no renderer: the parse line alone
    auto screen = makeEngine(200, 60);
    if (!screen) return;
    screen->feedOutputText(BenchFixtures::styledScreenCells());
    // The result of these first builds is dropped, so costs paid only once stay out of the average
    // taken next.
    renderer->measureFrameBuild(*screen, warmUpBuilds);
    const auto [seconds, count] = renderer->measureFrameBuild(*screen, measuredBuilds);
    printLine(fmt::format("frame build (200x60 styled, 12000 cells): {:.2f} ms avg", seconds * 1000));
}

}  // namespace Ombry
