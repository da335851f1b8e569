// The pipeline benchmark: a file streamed through /bin/cat on a pseudo-terminal into a terminal
// engine, with a timer on the "bench.render" queue drawing a frame whenever output arrived.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <QThread>
#include <cmath>
#include <memory>
#include <semaphore>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermSession/session/RenderFlag.h"
#include "app/bench/BenchGL.h"
#include "app/bench/BenchInputFile.h"
#include "app/bench/BenchMode.h"
#include "common/Locked.h"
#include "platform/dispatch/DispatchSource.h"
#include "platform/dispatch/SerialQueue.h"
#include "pty/process/PTYProcess.h"

namespace Ombry {
namespace {

// Measures how fast a file's bytes get from a child process through the engine, and how long
// frames take meanwhile. runPipeline reads the options, calls runOnce for each run with a new
// engine, process and queue, and prints one summary at the end. Within a run, process output feeds
// the engine and raises a flag; the queue's timer consumes the flag and draws; the calling thread
// sleeps on a semaphore until the child has ended. Teardown has a fixed order: timer, results,
// process, then the GL objects on the queue.
constexpr std::uint16_t columns = 120;
constexpr std::uint16_t rows = 40;
constexpr int drawableWidth = 2000;
constexpr int drawableHeight = 1300;

// sticky has an effect only together with render, because the timer handler otherwise returns
// before reaching it.
struct PipelineOptions {
    std::int64_t runs = 3;
    double fps = 120;
    bool render = true;
    bool sticky = true;
};

// What lives on the render queue: the GL context, the renderer and its layer, and the three
// accumulators, touched only there.
struct RenderSide {
    // Declared first and so destroyed last, after the layer and the renderer.
    BenchGLContext context;
    std::unique_ptr<TermRender::TerminalRenderer> renderer;
    BenchLayer layer;
    std::int64_t presentedFrames = 0;
    double totalRender = 0;
    double longestRender = 0;
};

struct RunResult {
    double duration = 0;
    std::int64_t frames = 0;
    std::int64_t reads = 0;
};

std::optional<PipelineOptions> readOptions(const BenchMode::Arguments& arguments) {
    PipelineOptions options;
    const auto runs = BenchMode::countOption("--runs", arguments, 3);
    if (!runs) return std::nullopt;
    options.runs = *runs;
    options.fps = BenchMode::doubleOption("--fps", arguments, 120);
    // NaN would slip through the comparison with zero, and infinity would make the frame interval
    // zero, hence the test for a finite value.
    if (!std::isfinite(options.fps) || options.fps <= 0) {
        BenchMode::writeFailure(fmt::format("--fps must be a positive number, not {}", options.fps));
        return std::nullopt;
    }
    options.render = !BenchMode::flag("--no-render", arguments);
    options.sticky = !BenchMode::flag("--no-sticky", arguments);
    return options;
}

// One run; none when a piece of the pipeline cannot be made (after the failure line).
std::optional<RunResult> runOnce(const std::string& path, const PipelineOptions& options,
                                 BenchGLSurface* surface) {
    std::shared_ptr<TermEngine::TerminalEngine> engine;
    try {
        engine = std::make_shared<TermEngine::TerminalEngine>(columns, rows,
                                                              BenchMode::scrollbackBytes);
    } catch (const std::exception& error) {
        BenchMode::writeFailure(error.what());
        return std::nullopt;
    }
    std::shared_ptr<TermPTY::PTYProcess> process;
    try {
        process = TermPTY::PTYProcess::create("/bin/cat", {"cat", path}, {columns, rows, 0, 0}, "/",
                                              {{"PATH", "/usr/bin:/bin"}});
    } catch (const std::exception& error) {
        BenchMode::writeFailure(error.what());
        return std::nullopt;
    }

    auto queue = OmbryDispatch::SerialQueue::create("bench.render");
    auto side = std::make_shared<RenderSide>();
    if (options.render) {
        const bool ready = queue->sync([&] {
            if (!side->context.makeCurrent(*surface)) return false;
            // An exception leaves renderer null, and the test after the block turns that into an
            // ordinary failure.
            try {
                side->renderer = TermRender::TerminalRenderer::make(13, 2);
            } catch (const std::exception&) {
            }
            if (!side->renderer) return false;
            side->layer.setDrawableSize(drawableWidth, drawableHeight);
            return true;
        });
        if (!ready) {
            // The context is released on the queue as well, even when no renderer was made; the
            // pointer passed is then null.
            queue->sync([&] { side->context.release(side->renderer.get()); });
            BenchMode::writeFailure("no OpenGL renderer can be made");
            return std::nullopt;
        }
    }

    auto flag = std::make_shared<TermSession::RenderFlag>();
    OmbryCommon::Locked<std::int64_t> reads{0};
    std::binary_semaphore ended{0};
    // Weak, so that the engine's callback does not keep the process alive; a reply after the
    // process has gone is dropped.
    std::weak_ptr<TermPTY::PTYProcess> weakProcess = process;
    engine->writeToPTY = [weakProcess](TermEngine::TerminalEngine::Bytes bytes) {
        if (auto target = weakProcess.lock()) target->write(bytes);
    };
    // The engine and the counter are captured by reference and belong to this call, so the
    // callback is cleared before they go.
    process->onOutput = [&engine = *engine, flag, &reads](TermPTY::SessionTransport::Bytes bytes) {
        engine.feedOutput(bytes);
        flag->signal();
        reads.withLock([](std::int64_t& count) { ++count; });
    };
    // Either of the two callbacks ends the wait below, so a failure to observe the exit does not
    // block the run.
    process->onExit = [&ended](std::int32_t) { ended.release(); };
    process->onExitObservationFailure = [&ended](std::int32_t) { ended.release(); };

    const auto interval = std::chrono::duration_cast<OmbryDispatch::DispatchSource::Clock::duration>(
        std::chrono::duration<double>(1.0 / options.fps));
    // At 120 fps the interval is about 8.33 ms; a rate high enough to truncate it to zero is
    // raised to one clock tick.
    auto timer = OmbryDispatch::DispatchSource::timer(
        queue, OmbryDispatch::DispatchSource::Clock::duration::zero(),
        std::max(interval, OmbryDispatch::DispatchSource::Clock::duration(1)));
    timer.setEventHandler([side, flag, &engine = *engine, options] {
        // With --no-render the timer still fires, but nothing is drawn and the flag stays unread.
        if (!options.render || !flag->consume()) return;
        const double start = BenchMode::now();
        const auto result =
            side->renderer->render(engine, side->layer.target(), false, {}, std::nullopt);
        if (result == TermRender::TerminalRenderer::FrameResult::presented) ++side->presentedFrames;
        const double elapsed = BenchMode::now() - start;
        side->totalRender += elapsed;
        side->longestRender = std::max(side->longestRender, elapsed);
        // Called after the elapsed time is taken, so its cost is left out of the frame figures.
        if (options.sticky) (void)engine.stickyCommand();
    });

    // The clock starts before the timer and the process, so the child's start counts in the
    // duration.
    const double start = BenchMode::now();
    timer.activate();
    process->start();
    ended.acquire();
    const double duration = BenchMode::now() - start;
    // Cancelling on the serial queue waits for a frame in progress, so the totals read below are
    // final.
    queue->sync([&timer] { timer.cancel(); });

    RunResult result{duration, 0, reads.withLock([](std::int64_t& count) { return count; })};
    const auto [frames, total, longest] = queue->sync([&] {
        return std::tuple{side->presentedFrames, side->totalRender, side->longestRender};
    });
    result.frames = frames;
    if (frames > 0)
        BenchMode::printLine(fmt::format("  frame: {:.2f} ms avg, {:.2f} ms max over {} frames",
                                         total / static_cast<double>(frames) * 1000, longest * 1000,
                                         frames));
    process->onOutput = nullptr;
    process.reset();
    engine->writeToPTY = nullptr;
    // The GL objects go on the thread whose context made them.
    queue->sync([&] {
        // release() takes the renderer's raw pointer, so the renderer is destroyed after it.
        side->layer.clearDrawables();
        side->context.release(side->renderer.get());
        side->renderer.reset();
    });
    return result;
}

}  // namespace

void BenchMode::runPipeline(const std::string& path, const Arguments& arguments,
                            BenchApplication& application) {
    const auto options = readOptions(arguments);
    if (!options) return;
    const auto attributes = BenchInputFile::attributes(path);
    // A FIFO or a folder would keep cat (and the benchmark) waiting or fail in odd ways.
    if (attributes && !attributes->regular) {
        writeFailure(fmt::format("cannot read {}: not a regular file", path));
        return;
    }
    const std::int64_t size = attributes ? attributes->size : 0;
    std::unique_ptr<BenchGLSurface> surface;
    // Stays null without rendering; runOnce dereferences it only when it renders.
    if (options->render) surface = std::make_unique<BenchGLSurface>(application);

    std::vector<double> durations;
    std::vector<std::int64_t> frames;
    std::vector<std::int64_t> reads;
    for (std::int64_t run = 0; run < options->runs; ++run) {
        const auto result = runOnce(path, *options, surface.get());
        if (!result) return;
        durations.push_back(result->duration);
        frames.push_back(result->frames);
        reads.push_back(result->reads);
    }
    const RunDurations sorted(std::move(durations));
    const double mebi = mebibytes(static_cast<double>(size));
    const double median = sorted.median();
    // Uses the read count of the last run alone: 1,048,576 bytes in 256 reads give 4096 B. The
    // lower bound of 1 avoids a division by zero.
    const double averageRead =
        static_cast<double>(size) / static_cast<double>(std::max<std::int64_t>(reads.back(), 1));
    printLine(fmt::format(
        "pipeline ({}, {:.0f} fps): {:.1f} MiB in {:.3f} s median ({:.0f} MiB/s), min {:.3f} s, "
        "frames {}, avg read {:.0f} B",
        options->render ? "render" : "no render", options->fps, mebi, median,
        median > 0 ? mebi / median : 0.0, sorted.minimum(), fmt::join(frames, "/"), averageRead));
}

}  // namespace Ombry
