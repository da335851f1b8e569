// The work of one pointer move over the command line (tokenize it, find the hovered token and
// its command, read the cached manual page) on a 1,000-character line, and one keystroke of the
// options panel's filter over 500 entries. The budget of each is a tenth of a 120 Hz frame.
#include <benchmark/benchmark.h>

#include <future>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/CommandExplainer.h"
#include "OmbryLibrary/ai/ManPageSource.h"
#include "app/ai/CommandHoverController.h"
#include "app/ai/OptionsFilter.h"

namespace {

using OmbryLibrary::CommandExplainer;
using OmbryLibrary::ManPage;
using OmbryLibrary::ManPageSource;

constexpr std::size_t lineLength = 1000;
constexpr std::size_t entryCount = 500;

std::string longLine() {
    const std::string parts[] = {"tar -xzf 'my archive.tgz' -C /tmp/out",     " | ",
                                 "grep -E \"^x[a-z]+\" --color=auto",         " && ",
                                 "sudo -u root ls -la --time-style=long-iso", " ; "};
    std::string line;
    for (std::size_t index = 0; line.size() < lineLength; ++index)
        line += parts[index % std::size(parts)];
    line.resize(lineLength);
    return line;
}

// Renders tar's page once (off the main thread, as the hover does), so moves read the cache.
void cacheTar() {
    std::promise<void> done;
    ManPageSource::shared().onQueue([&] {
        (void)ManPageSource::shared().page("tar");
        done.set_value();
    });
    done.get_future().wait();
}

void pointerMove(benchmark::State& state) {
    cacheTar();
    const std::string line = longLine();
    std::size_t position = 0;
    for (auto _ : state) {
        position = (position + 37) % line.size();
        const auto tokens = CommandExplainer::tokenize(line);
        std::size_t index = 0;
        while (index < tokens.size() &&
               !(tokens[index].range.first <= position && position < tokens[index].range.second))
            ++index;
        if (index < tokens.size()) {
            const auto command = CommandExplainer::command(index, tokens);
            if (command) benchmark::DoNotOptimize(ManPageSource::shared().cached(command->first));
        }
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetLabel(std::to_string(line.size()) + " characters");
}
BENCHMARK(pointerMove)->Unit(benchmark::kMicrosecond);

void sameTokenTest(benchmark::State& state) {
    const std::string line = longLine();
    std::size_t position = 0;
    for (auto _ : state) {
        position = (position + 37) % (line.size() - 1);
        benchmark::DoNotOptimize(
            Ombry::CommandHoverController::isSameToken(position, position + 1, line));
    }
}
BENCHMARK(sameTokenTest)->Unit(benchmark::kMicrosecond);

std::vector<ManPage::Entry> entries() {
    std::vector<ManPage::Entry> all;
    for (std::size_t index = 0; index < entryCount; ++index) {
        const std::string name = "--option-" + std::to_string(index);
        all.push_back({name + "=VALUE",
                       {name},
                       "Sets option " + std::to_string(index) + ".",
                       "Sets option " + std::to_string(index) +
                           " of the archive, reading VALUE as a size with an optional unit "
                           "(K, M, G); filters through " +
                           (index % 50 == 0 ? "gzip" : "nothing") + " when asked."});
    }
    return all;
}

// One keystroke: the filter over every entry with the search text as it now stands.
void filterKeystroke(benchmark::State& state, const char* search) {
    const Ombry::OptionsFilter filter(entries());
    const QString text = QString::fromUtf8(search);
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto matching = filter.matching(text);
        shown = matching.size();
        benchmark::DoNotOptimize(matching.data());
    }
    state.SetLabel(std::to_string(entryCount) + " entries, " + std::to_string(shown) + " shown");
}
BENCHMARK_CAPTURE(filterKeystroke, oneLetter, "g")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filterKeystroke, word, "gzip")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filterKeystroke, capitals, "  GZIP ")->Unit(benchmark::kMicrosecond);

}  // namespace
