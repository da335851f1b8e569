// Highlighting a pane's visible text on the render path: 60 lines of 200 columns of log-like
// output against 64 rules (the three presets and 57 rules of the user's), as the pane's
// highlight callback does per frame, beside the full frame build of the same pane (with the
// text collected, as it is while a highlighter is installed). Goal: highlighting under a tenth
// of a 60 Hz frame (1.7 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "OmbryLibrary/config/HighlightConfiguration.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/frame/FrameBuilder.h"
#include "app/settings/AppHighlights.h"

namespace {

constexpr std::uint16_t columns = 200;
constexpr std::uint16_t rows = 60;

// Log lines with levels, addresses, identifiers and hashes, each filling the row.
std::string logScreen() {
    static const char* const samples[] = {
        "2024-05-01T10:00:01Z INFO  worker-3 accepted job 123e4567-e89b-12d3-a456-426614174000 ",
        "2024-05-01T10:00:02Z WARN  retrying 10.20.30.40:8080 after timeout (attempt 2) ",
        "2024-05-01T10:00:03Z ERROR commit 9fceb02d0ae598e95dc970b74767f19372d61af8 failed ",
        "2024-05-01T10:00:04Z DEBUG fe80::202:b3ff:fe1e:8329 route table refreshed ok ",
        "2024-05-01T10:00:05Z INFO  request id=req-000042 user=alice path=/api/v1/items ",
    };
    std::string text = "\x1b[H";
    for (int r = 0; r < rows; ++r) {
        std::string line;
        while (line.size() < columns) line += samples[(r + line.size()) % 5];
        text += line.substr(0, columns);
        if (r + 1 < rows) text += "\r\n";
    }
    return text;
}

// The presets and 57 rules of the user's, 64 active rules in all.
std::shared_ptr<OmbryLibrary::HighlightMatcher> matcher64() {
    std::string file = "presets = [\"logs\", \"network\", \"identifiers\"]\n";
    for (int i = 0; i < 57; ++i)
        file += "[[rule]]\nname = \"r" + std::to_string(i) + "\"\npattern = '\\bword" +
                std::to_string(i) + "-[a-z]+\\d*\\b'\ncolor = \"#3366cc\"\n";
    std::shared_ptr<OmbryLibrary::HighlightMatcher> matcher;
    OmbryLibrary::HighlightConfiguration::parse(file, &matcher);
    return matcher;
}

struct PaneFrame {
    TermRender::GlyphAtlas atlas{TermRender::GlyphAtlas::FontConfig{}, 2.0};
    TermEngine::TerminalEngine engine{columns, rows,
                                      TermEngine::TerminalEngine::kPaneScrollbackBytes};
    TermRender::FrameBuilder builder;

    PaneFrame() {
        engine.feedOutputText(logScreen());
        builder.atlas = &atlas;
        builder.padding = {8, 8};
        builder.accessibilityCollector.emplace();
        walk(true);
    }
    void walk(bool force) {
        atlas.withLock([&] { engine.visitFrame(builder, force); });
    }
    const TermRender::TerminalTextSnapshot& text() const {
        return builder.accessibilityCollector->snapshot();
    }
};

void BM_HighlightVisibleText(benchmark::State& state) {
    PaneFrame pane;
    const auto provider = Ombry::AppHighlights::makeHighlightProvider(
        matcher64(), false, [] { return std::optional<bool>(false); });
    const auto& snapshot = pane.text();
    std::size_t highlights = 0;
    for (auto _ : state) {
        auto found = provider(snapshot);
        highlights = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["highlights"] = static_cast<double>(highlights);
    state.counters["lines"] = static_cast<double>(snapshot.lines.size());
}

// Every visible line through the matcher, without the cap of 128 highlights that ends the
// callback's walk early: the cost when few lines match.
void BM_MatchEveryVisibleLine(benchmark::State& state) {
    PaneFrame pane;
    const auto matcher = matcher64();
    const auto& snapshot = pane.text();
    std::vector<std::u16string> lines;
    for (const auto& range : snapshot.lines)
        lines.push_back(snapshot.text.substr(static_cast<std::size_t>(range.location),
                                             static_cast<std::size_t>(range.length)));
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const auto& line : lines) matches += matcher->matches(line).size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(matches);
}

void BM_FrameBuildSamePane(benchmark::State& state) {
    PaneFrame pane;
    for (auto _ : state) pane.walk(true);
}

}  // namespace

BENCHMARK(BM_HighlightVisibleText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchEveryVisibleLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBuildSamePane)->Unit(benchmark::kMicrosecond);
