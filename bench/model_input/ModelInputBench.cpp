// The model input filter over 128 KiB of command output (1,000 ordinary lines, a few holding
// secrets, and 10 long lines) beside the redactor's preview of the same text as one string, in
// the same run. Goal: the filter within twice the preview's time, its per-line work a small share
// of the secret rules' own.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "OmbryLibrary/ai/ModelInput.h"
#include "privacy/redaction/Redactor.h"

namespace {

constexpr std::size_t outputBytes = 128 * 1024;
constexpr int ordinaryLines = 1000;
constexpr int longLines = 10;
// The budget of the archived text export.
constexpr std::int64_t budget = 16384;

const std::string& commandOutput() {
    static const std::string output = [] {
        std::string text;
        for (int i = 0; i < ordinaryLines; ++i) {
            if (i % 100 == 7)
                text += "export GITHUB_TOKEN=ghp_" +
                        std::string(36, static_cast<char>('a' + i % 26)) + "\n";
            else
                text += "src/module" + std::to_string(i % 37) + "/File" + std::to_string(i) +
                        ".cpp:42:17: warning: unused variable 'value' [-Wunused-variable]\n";
        }
        const std::size_t longLength = (outputBytes - text.size()) / longLines;
        for (int i = 0; i < longLines; ++i) {
            std::string line = "{\"items\": [";
            while (line.size() + 1 < longLength) line += "\"entry\", ";
            line.resize(longLength - 1);
            text += line + "\n";
        }
        text.resize(outputBytes, ' ');
        return text;
    }();
    return output;
}

void BM_FilteredOutput(benchmark::State& state) {
    const std::string& output = commandOutput();
    for (auto _ : state) {
        auto input = OmbryLibrary::ModelInput::filteredOutput(output, "make", budget);
        benchmark::DoNotOptimize(input);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_FilteredOutput)->Unit(benchmark::kMillisecond);

void BM_RedactedPreviewWhole(benchmark::State& state) {
    const std::string& output = commandOutput();
    // A limit that lets the whole text through, so the secret rules run over all of it.
    const auto limit = static_cast<std::int64_t>(output.size());
    for (auto _ : state) {
        auto preview = TermPrivacy::Redactor::redactedPreview(output, limit);
        benchmark::DoNotOptimize(preview);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_RedactedPreviewWhole)->Unit(benchmark::kMillisecond);

}  // namespace
