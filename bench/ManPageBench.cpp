// Manual pages: parsing the largest installed page, bash(1), beside the real
// `man -P cat bash | col -bx` that renders it (the goal: parsing at most a fifth of rendering),
// and the whole lookup of the page source (rendering through our pipeline, then parsing). And
// the hover's work on every pointer move: tokenizing a 1,000-character command line and
// finding the command of one of its words.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "OmbryLibrary/ai/CommandExplainer.h"
#include "OmbryLibrary/ai/ManPage.h"
#include "OmbryLibrary/ai/ManPageSource.h"

namespace {

constexpr const char* renderBash =
    "MANPAGER=cat MANWIDTH=120 /usr/bin/man -P cat bash 2>/dev/null | /usr/bin/col -bx";
constexpr std::size_t hoverLineLength = 1000;

std::string renderedBash() {
    FILE* pipe = ::popen(renderBash, "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run man");
    std::string text;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
    ::pclose(pipe);
    return text;
}

void BM_ManPageRenderBash(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(renderedBash());
    state.SetLabel("man -P cat bash | col -bx");
}
BENCHMARK(BM_ManPageRenderBash)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManPageParseBash(benchmark::State& state) {
    const std::string text = renderedBash();
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto page = OmbryLibrary::ManPage::parse(text);
        entries = page.entries().size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ManPageParseBash)->Unit(benchmark::kMillisecond);

// Rendering through the source's pipeline and parsing, without its cache.
void BM_ManPageSourceLoadBash(benchmark::State& state) {
    OmbryLibrary::ManPageSource source;
    for (auto _ : state) benchmark::DoNotOptimize(source.load("bash"));
}
BENCHMARK(BM_ManPageSourceLoadBash)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string hoverLine(bool withEmoji) {
    const std::string piece =
        withEmoji ? "sudo -u root env A=1 ls -la \"\U0001F468\u200D\U0001F469 b\" | grep -e x && "
                  : "sudo -u root env A=1 ls -la \"a b\\ c\" | grep -e x && ";
    std::string line;
    while (line.size() < hoverLineLength) line += piece;
    line.resize(hoverLineLength);
    return line;
}

void hover(benchmark::State& state, bool withEmoji) {
    const std::string line = hoverLine(withEmoji);
    std::size_t word = 0;
    for (auto _ : state) {
        const auto tokens = OmbryLibrary::CommandExplainer::tokenize(line);
        word = (word + 7) % tokens.size();  // a different word each move
        benchmark::DoNotOptimize(OmbryLibrary::CommandExplainer::command(word, tokens));
    }
}

void BM_CommandExplainerHoverAscii(benchmark::State& state) {
    hover(state, false);
}
BENCHMARK(BM_CommandExplainerHoverAscii)->Unit(benchmark::kMicrosecond);

void BM_CommandExplainerHoverEmoji(benchmark::State& state) {
    hover(state, true);
}
BENCHMARK(BM_CommandExplainerHoverEmoji)->Unit(benchmark::kMicrosecond);

}  // namespace
