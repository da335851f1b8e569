// Inline completion end to end on the tiny test model (prompt, secret filter, continuation,
// budget and gate through the local model controller) beside the runtime's continuation alone on
// the same prompt, over the same 200 keystrokes; each reports its median and 95th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/InlineCompletionPrompt.h"
#include "OmbryLibrary/ai/LocalModelInstallation.h"
#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "platform/async/ManualRunLoop.h"
#include "privacy/redaction/Redactor.h"

namespace {

// Times the same typed prefixes in two ways: through the controller's whole inlineCompletion call,
// and through the model's continueRaw with the prompt built before the clock starts. Each
// benchmark has its own Fixture, loaded before timing, and gathers one duration per prefix for
// report(). The gap between their percentiles is roughly what the controller's layers cost.
constexpr int keystrokes = 200;

// The lines typed so far, one keystroke at a time, over a few commands.
std::vector<std::string> typedLines() {
    const std::vector<std::string> commands = {"git commit -m 'fix the build'",
                                               "ls -la /usr/share/doc", "docker compose up -d",
                                               "grep -rn TODO src/ include/"};
    std::vector<std::string> lines;
    // One pass gives 29 + 21 + 20 + 27 = 97 prefixes, so 200 takes two passes and six more, ending
    // at "git co". The inner check stops the list in the middle of a command.
    while (lines.size() < keystrokes)
        for (const auto& command : commands)
            for (std::size_t end = 1; end <= command.size() && lines.size() < keystrokes; ++end)
                lines.push_back(command.substr(0, end));
    return lines;
}

struct Fixture {
    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<OmbryLibrary::LocalModelController> controller;
    std::shared_ptr<VarekAICore::AITextModel> model;

    Fixture() {
        OmbryLibrary::LocalModelSpec spec{
            "Qwen/Qwen3-0.6B-GGUF", "0123456789abcdef0123456789abcdef01234567", {}};
        // The installer gets an empty file list, a folder that does not exist and no fetcher; the
        // model's path comes from the second argument instead.
        auto installation = std::make_shared<OmbryLibrary::LocalModelInstallation>(
            OmbryLibrary::LocalModelInstaller(spec, "/nonexistent", nullptr),
            [] { return std::optional<std::filesystem::path>(OMBRY_TINY_MODEL); });
        // The setting always reads as on and ignores changes, and posted work runs at once on the
        // calling thread, so no event loop is needed for it.
        controller = OmbryLibrary::LocalModelController::make(
            installation, {[] { return true; }, [](bool) {}},
            [](std::function<void()> work) { work(); });
        model = controller->currentModel();
        // The first call loads the model; neither side counts it.
        loop.runAndWait(controller->inlineCompletion("l", {}));
    }
};

// Taken by value because it is sorted here; it must not be empty. With 200 samples the indexes are
// 100 and 190.
void report(benchmark::State& state, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    state.counters["p50_ms"] = seconds[seconds.size() / 2] * 1000;
    state.counters["p95_ms"] = seconds[seconds.size() * 95 / 100] * 1000;
}

OmbryLibrary::CommandModelContext contextFor(const std::string& line) {
    OmbryLibrary::CommandModelContext context;
    context.line = line;
    return context;
}

void BM_InlineCompletion_EndToEnd(benchmark::State& state) {
    // Static, so the model loads on the first entry, before the timed loop, and is kept if the
    // function runs again.
    static Fixture fixture;
    const auto lines = typedLines();
    std::vector<double> seconds;
    for (auto _ : state) {
        for (const auto& line : lines) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(fixture.loop.runAndWait(
                fixture.controller->inlineCompletion(line, contextFor(line))));
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    report(state, seconds);
}

void BM_InlineCompletion_ContinueRawOnly(benchmark::State& state) {
    static Fixture fixture;
    // Borrowed from fixture.model, which keeps the object alive.
    auto* continuing = dynamic_cast<OmbryLibrary::RawTextContinuing*>(fixture.model.get());
    const auto lines = typedLines();
    std::vector<double> seconds;
    for (auto _ : state) {
        for (const auto& line : lines) {
            // Built outside the clock, so neither the prompt's assembly nor the secret check
            // counts in these samples.
            const std::string prompt = OmbryLibrary::InlineCompletionPrompt::prompt(
                contextFor(line),
                [](std::string_view text) { return TermPrivacy::Redactor::containsSecrets(text); },
                OmbryLibrary::RunningSystem::current());
            const auto start = std::chrono::steady_clock::now();
            // Uses the controller's own token limit for inline completion.
            benchmark::DoNotOptimize(fixture.loop.runAndWait(continuing->continueRaw(
                prompt, OmbryLibrary::LocalModelController::inlineMaximumTokens)));
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    report(state, seconds);
}

// One iteration already yields 200 samples. Compare the two benchmarks by their percentile
// counters: the library's own time for the raw one includes building the prompts.
BENCHMARK(BM_InlineCompletion_EndToEnd)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlineCompletion_ContinueRawOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
