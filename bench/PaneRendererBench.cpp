// `cat` of a large file in a 200x60 pane, drawn: the benchmark's time and rate are the bytes fed
// to the engine with the frame builder and the OpenGL renderer drawing a frame after every 64 KiB
// read, until the last frame is finished. In the same run the engine alone takes the same bytes
// (engine_MiB_per_s), for what one frame of a screen that `cat` rewrites costs: frame_ms (the
// time a frame adds to the feed), cpu_ms_per_frame (the process, Mesa's threads included, less
// the engine) and render_thread_ms_per_frame (the pane's thread less the engine's part), at
// backing scales 1 and 2, and for colour-dense output (every cell its own colours) at scale 1.
// The application draws at most one frame per display tick while the engine takes the bytes on
// its own thread, so a frame per 64 KiB draws more often than it does in a fast flood. Needs an
// OpenGL 3.3 context: run under an X server, e.g.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a build/bench/ombry-bench --benchmark_filter=CatLargeFile

// Also: a typed key's echo drawn on a full 200x60 screen of text or of coloured cells.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a build/bench/ombry-bench --benchmark_filter=EchoFrame

// Also: forced frames of a 200x60 screen with a search whose matches fill it (1,000 visible
// matches) against the same frames without a search, in the same run; reports the ratio.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a build/bench/ombry-bench --benchmark_filter=SearchHighlights

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/search/TerminalSearch.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/gl/WindowlessGL.h"
#include "bench/QtBenchApplication.h"

namespace {

constexpr std::uint16_t columns = 200;
constexpr std::uint16_t rows = 60;
constexpr std::size_t readSize = 65'536;

// About 8 MiB of source-like lines of varying length, some with colours, as `cat` prints them.
const std::string& largeFile() {
    static const std::string text = [] {
        std::string out;
        const char* words[] = {"return",
                               "value",
                               "->",
                               "std::vector<int>",
                               "if",
                               "(count",
                               "!=",
                               "0)",
                               "{",
                               "}",
                               "\x1b[32m// comment\x1b[0m",
                               "auto",
                               "=",
                               "\x1b[1;34mname\x1b[0m",
                               "0x7fff",
                               ";"};
        std::uint32_t seed = 12345;
        while (out.size() < 8u << 20) {
            seed = seed * 1'103'515'245u + 12'345u;
            const int length = 4 + static_cast<int>((seed >> 16) % 22);
            for (int w = 0; w < length; ++w) {
                seed = seed * 1'103'515'245u + 12'345u;
                out += words[(seed >> 16) % std::size(words)];
                out += ' ';
            }
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

// About 8 MiB where every character carries its own 256-colour foreground and background, lines
// of 120 characters (what the whole-program benchmark's colour-dense `cat` prints).
const std::string& colourDenseFile() {
    static const std::string text = [] {
        std::string out;
        std::uint32_t seed = 69;
        const auto next = [&](std::uint32_t range) {
            seed = seed * 1'103'515'245u + 12'345u;
            return (seed >> 16) % range;
        };
        while (out.size() < 8u << 20) {
            for (int column = 0; column < 120; ++column)
                out += "\x1b[38;5;" + std::to_string(next(256)) + ";48;5;" + std::to_string(next(256)) +
                       "m" + static_cast<char>(0x20 + next(95));
            out += "\x1b[0m\r\n";
        }
        return out;
    }();
    return text;
}

// The workload of the second argument.
const std::string& workload(std::int64_t which) { return which == 0 ? largeFile() : colourDenseFile(); }

// CPU seconds of the whole process (Mesa's software rasteriser runs on threads of its own) or of
// the calling thread alone.
double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::unique_ptr<TermEngine::TerminalEngine> makeEngine() {
    auto engine = std::make_unique<TermEngine::TerminalEngine>(
        columns, rows, TermEngine::TerminalEngine::kPaneScrollbackBytes);
    engine->writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};
    return engine;
}

void feed(TermEngine::TerminalEngine& engine, const std::string& text, std::size_t offset) {
    engine.feedOutputText(
        std::string_view(text).substr(offset, std::min(readSize, text.size() - offset)));
}

// A renderer at `scale` and a target of the benchmark's grid, on the context `gl` made current;
// without a context or the shaders the benchmark is skipped with the reason and nothing is made.
struct GridRenderer {
    std::unique_ptr<TermRender::TerminalRenderer> renderer;
    std::unique_ptr<QOpenGLFramebufferObject> target;

    TermRender::TerminalRenderer::RenderTarget into() const {
        return {target->handle(), target->width(), target->height()};
    }
};

std::optional<GridRenderer> makeGridRenderer(benchmark::State& state,
                                             const TermRender::WindowlessGL& gl, double scale) {
    if (!gl.isCurrent()) {
        state.SkipWithError("no OpenGL 3.3 context (run under an X server)");
        return std::nullopt;
    }
    auto renderer = TermRender::TerminalRenderer::make(13, scale);
    if (!renderer) {
        state.SkipWithError("no render context (shader sources missing)");
        return std::nullopt;
    }
    const auto& m = renderer->metrics();
    const auto padding = renderer->padding();
    auto target = std::make_unique<QOpenGLFramebufferObject>(
        static_cast<int>(2 * padding.x + columns * m.cellWidth),
        static_cast<int>(2 * padding.y + rows * m.cellHeight));
    return GridRenderer{std::move(renderer), std::move(target)};
}

void BM_CatLargeFile200x60(benchmark::State& state) {
    OmbryBench::application();  // before any surface is made
    TermRender::WindowlessGL gl;
    {
        auto drawn = makeGridRenderer(state, gl, static_cast<double>(state.range(0)));
        if (!drawn) return;
        QOpenGLContext& context = gl.context();
        auto& renderer = drawn->renderer;
        const std::string& text = workload(state.range(1));
        const std::size_t bytes = text.size();

        double engineSeconds = 0, engineThreadCPU = 0, renderedSeconds = 0, renderedCPU = 0,
               renderedThreadCPU = 0;
        std::int64_t frames = 0;
        for (auto _ : state) {
            auto alone = makeEngine();
            const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t offset = 0; offset < bytes; offset += readSize) feed(*alone, text, offset);
            const auto middle = std::chrono::steady_clock::now();
            engineSeconds += std::chrono::duration<double>(middle - start).count();
            engineThreadCPU += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;

            auto engine = makeEngine();
            const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double renderThreadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const auto renderStart = std::chrono::steady_clock::now();
            for (std::size_t offset = 0; offset < bytes; offset += readSize) {
                feed(*engine, text, offset);
                if (renderer->render(*engine, drawn->into(), false, {}, std::nullopt) ==
                    TermRender::TerminalRenderer::FrameResult::presented)
                    ++frames;
            }
            context.extraFunctions()->glFinish();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart)
                    .count();
            renderedSeconds += seconds;
            renderedCPU += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
            renderedThreadCPU += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - renderThreadStart;
            state.SetIterationTime(seconds);
        }
        if (frames == 0) {
            state.SkipWithError("the renderer presented no frame");
            return;
        }
        const double runs = static_cast<double>(state.iterations());
        const double megabytes = static_cast<double>(bytes) / (1 << 20);
        const double frameCount = static_cast<double>(std::max<std::int64_t>(frames, 1));
        state.counters["frames"] = static_cast<double>(frames) / runs;
        // What the frames added to feeding the same bytes, per frame.
        state.counters["frame_ms"] = 1000 * (renderedSeconds - engineSeconds) / frameCount;
        // Builder and renderer, all threads (Mesa's included), less the engine alone.
        state.counters["cpu_ms_per_frame"] = 1000 * (renderedCPU - engineThreadCPU) / frameCount;
        // The pane's own thread, less what the engine alone took for the same bytes: the frame
        // walk, the quad upload and the draw calls.
        state.counters["render_thread_ms_per_frame"] =
            1000 * (renderedThreadCPU - engineThreadCPU) / frameCount;
        state.counters["engine_MiB_per_s"] = megabytes * runs / engineSeconds;
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    }
}

// Forced frames of a full screen, each drawn in full, with and without a search matching 1,000
// visible cells runs; the renderer draws the first 128 of them (its highlight cap).
void BM_SearchHighlights200x60(benchmark::State& state) {
    constexpr int matchesPerRow = 1000 / rows + 1;
    OmbryBench::application();  // before any surface is made
    TermRender::WindowlessGL gl;
    auto drawn = makeGridRenderer(state, gl, 1);
    if (!drawn) return;
    auto& renderer = drawn->renderer;
    std::shared_ptr<TermEngine::TerminalEngine> engine = makeEngine();
    std::string screen;
    for (int row = 0; row < rows; ++row) {
        if (row > 0) screen += "\r\n";
        for (int match = 0; match < matchesPerRow; ++match) screen += "hit-ab ";
    }
    engine->feedOutputText(screen);
    auto search = engine->makeSearch();
    search->setQuery("hit");
    std::size_t visible = 0;
    for (const auto& span : search->viewportSpans()) visible += span.end > span.start ? 1 : 0;

    constexpr int framesPerPass = 20;
    const TermRender::TerminalRenderer::RenderTarget into = drawn->into();
    const auto pass = [&](TermEngine::ViewportSearch* with) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < framesPerPass; ++frame)
            renderer->render(*engine, into, true, {}, std::nullopt, with);
        gl.context().extraFunctions()->glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               framesPerPass;
    };
    pass(nullptr);  // glyphs into the atlas, buffers into the ring
    double without = 0, with = 0;
    for (auto _ : state) {
        without += pass(nullptr);
        const double searched = pass(search.get());
        with += searched;
        state.SetIterationTime(searched);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["matches_on_screen"] = static_cast<double>(search->status().total);
    state.counters["spans_handed_to_frame"] = static_cast<double>(visible);
    state.counters["ms_per_frame_no_search"] = 1000 * without / runs;
    state.counters["ms_per_frame_search"] = 1000 * with / runs;
    state.counters["search_to_none_ratio"] = with / without;
}

// A typed key's echo on a full 200x60 screen (source-like text, or colour-dense cells): the
// engine takes one character and the renderer draws the frame (a partial redraw of the cursor's
// row), finished; per frame, its time and the process's CPU (Mesa's threads included).
void BM_EchoFrame200x60(benchmark::State& state) {
    OmbryBench::application();  // before any surface is made
    TermRender::WindowlessGL gl;
    auto drawn = makeGridRenderer(state, gl, 1);
    if (!drawn) return;
    auto& renderer = drawn->renderer;
    const TermRender::TerminalRenderer::RenderTarget into = drawn->into();
    auto engine = makeEngine();
    // A screen of the workload, then a prompt on the last row that the keys are typed after.
    const std::string& text = workload(state.range(0));
    feed(*engine, text, 0);
    engine->feedOutputText("\x1b[0m\r\n$ ");
    renderer->render(*engine, into, true, {}, std::nullopt);
    gl.context().extraFunctions()->glFinish();
    constexpr int keysPerLine = 150;
    int typed = 0;
    double seconds = 0, cpu = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        // A line's end clears it again (a partial frame still), so every key stays one row's echo.
        engine->feedOutputText(++typed % keysPerLine == 0 ? std::string_view("\r\x1b[K$ ") : std::string_view("k"));
        if (renderer->render(*engine, into, false, {}, std::nullopt) ==
            TermRender::TerminalRenderer::FrameResult::presented)
            ++frames;
        gl.context().extraFunctions()->glFinish();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        state.SetIterationTime(elapsed);
    }
    const double frameCount = static_cast<double>(std::max<std::int64_t>(frames, 1));
    state.counters["frame_us"] = 1e6 * seconds / frameCount;
    state.counters["cpu_us_per_frame"] = 1e6 * cpu / frameCount;
}

}  // namespace

BENCHMARK(BM_SearchHighlights200x60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
// The arguments: the backing scale, and the workload (0 source-like lines, 1 colour-dense).
BENCHMARK(BM_CatLargeFile200x60)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The argument: the screen's workload (0 source-like lines, 1 colour-dense).
BENCHMARK(BM_EchoFrame200x60)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
