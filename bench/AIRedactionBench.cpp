// AI redaction: the default pattern redactor on 1 MiB of terminal-like text holding a few hundred
// personal values, beside one search pass of the same six compiled patterns over the same text
// (goal: redaction within 2 times the pass); and re-identification of 1 MiB and 4 MiB of opening
// placeholder brackets (goal: the 4 MiB run within 5 times the 1 MiB run, i.e. linear).

#include <benchmark/benchmark.h>

#include <string>

#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/redaction/AIPlaceholder.h"
#include "ai-core/redaction/MatchingText.h"

namespace {

using VarekAICore::AIPatternRedactor;
using VarekAICore::AIReidentificationMap;

// Lines of a shell session; every 64th line carries one personal value of a rotating kind.
std::string personalTerminalText(std::size_t size) {
    static const char* values[] = {"ann.smith@example.org", "FR76 3000 6000 0112 3456 7890 189", "4111 1111 1111 1111",
                                   "+33 6 12 34 56 78", "10.20.30.40", "2.84.12.76.451.089.00"};
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "drwxr-xr-x  4 user staff  128 Dec 16 12:0" + std::to_string(line % 10) + " project-" +
                std::to_string(line) + " --verbose=true path/to/file.txt";
        if (line % 64 == 0) text += std::string(" contact ") + values[(line / 64) % 6];
        text += "\n";
    }
    text.resize(size);
    return text;
}

const std::string& megabyteOfTerminalText() {
    static const std::string text = personalTerminalText(1 << 20);
    return text;
}

void BM_AIRedactDefaultRules1MiB(benchmark::State& state) {
    const std::string& text = megabyteOfTerminalText();
    AIPatternRedactor redactor(AIPatternRedactor::defaultRules());
    std::size_t placeholders = 0;
    for (auto _ : state) {
        AIReidentificationMap map;
        benchmark::DoNotOptimize(redactor.redact(text, map));
        placeholders = map.count();
    }
    state.counters["distinct_values"] = static_cast<double>(placeholders);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AIRedactDefaultRules1MiB)->Unit(benchmark::kMillisecond);

void BM_AISixPatternsOnePass1MiB(benchmark::State& state) {
    const std::string& text = megabyteOfTerminalText();
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const auto& rule : AIPatternRedactor::defaultRules()) matches += rule.pattern()->matches(unicode).size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AISixPatternsOnePass1MiB)->Unit(benchmark::kMillisecond);

void BM_AIRestoreOpeningBrackets(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += VarekAICore::AIPlaceholder::opening;
    AIReidentificationMap map;
    map.placeholder("ann.smith@example.org", "EMAIL");
    for (auto _ : state)
        benchmark::DoNotOptimize(map.reidentify(text, "", VarekAICore::AIReidentificationPolicy::outsideLinkTargets));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_AIRestoreOpeningBrackets)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
